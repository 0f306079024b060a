# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
# The release being built. Included before any target is made.

# The release is the newest entry of NEWS: its version must be the
# project's, and its date is the release date the manual pages, the
# metainfo and the Debian changelog carry.
set(news "${PROJECT_SOURCE_DIR}/NEWS")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${news}")
file(STRINGS "${news}" news_lines LIMIT_COUNT 1)
if(NOT news_lines MATCHES "^Tekmira ([0-9.]+) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
    message(FATAL_ERROR "NEWS does not begin with a line 'Tekmira VERSION (YYYY-MM-DD)': ${news_lines}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "NEWS's newest entry is ${CMAKE_MATCH_1}, the project is ${PROJECT_VERSION}")
endif()
# YYYY-MM-DD
set(TEKMIRA_RELEASE_DATE "${CMAKE_MATCH_2}")
# The release's midnight (UTC) as seconds since 1970, from CMake alone.
string(REGEX MATCHALL "[0-9]+" ymd "${TEKMIRA_RELEASE_DATE}")
list(GET ymd 0 y)
list(GET ymd 1 m)
list(GET ymd 2 d)
# Days from 1970-01-01 to the date (the civil-calendar formula).
math(EXPR a "(14 - ${m}) / 12")
math(EXPR yy "${y} + 4800 - ${a}")
math(EXPR mm "${m} + 12 * ${a} - 3")
math(EXPR days "${d} + (153 * ${mm} + 2) / 5 + 365 * ${yy} + ${yy} / 4 - ${yy} / 100 + ${yy} / 400 - 32045 - 2440588")
math(EXPR release_epoch "${days} * 86400")
# The same midnight as Debian's changelog writes it: "Sun, 20 Dec 2026 00:00:00 +0000".
math(EXPR weekday "(${days} + 4) % 7")
set(weekdays Sun Mon Tue Wed Thu Fri Sat)
list(GET weekdays ${weekday} weekday)
math(EXPR month_index "${m} - 1")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET months ${month_index} month)
math(EXPR day "${d}")
set(TEKMIRA_RELEASE_STAMP "${weekday}, ${day} ${month} ${y} 00:00:00 +0000")

# The time written into the build's outputs (the resource data):
# SOURCE_DATE_EPOCH when the builder sets it (Debian's tools set it from
# their changelog), the release's own time otherwise. Never the checkout's
# or the build's time, so two builds of one release agree byte for byte.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(TEKMIRA_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
    set(TEKMIRA_SOURCE_DATE_EPOCH "${release_epoch}")
endif()
# Qt's resource compiler stores each file's modification time unless told
# this time instead.
set_property(GLOBAL PROPERTY RULE_LAUNCH_CUSTOM
    "${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${TEKMIRA_SOURCE_DATE_EPOCH}")
