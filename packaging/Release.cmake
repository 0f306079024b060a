# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
# The release being built, and the compiler flags Debian builds its own
# packages with. Included before any target is made, so the flags reach
# every one of them.

# The release is the newest entry of packaging/changelog: its version must
# be the project's, and its date is the release date the manual pages and
# the metainfo carry.
set(changelog "${CMAKE_CURRENT_LIST_DIR}/changelog")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${changelog}")
file(STRINGS "${changelog}" changelog_lines)
list(GET changelog_lines 0 changelog_head)
if(NOT changelog_head MATCHES "^tekmira \\(([^)]+)\\) ")
    message(FATAL_ERROR "packaging/changelog does not begin with a tekmira entry: ${changelog_head}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "packaging/changelog's newest entry is ${CMAKE_MATCH_1}, the project is ${PROJECT_VERSION}")
endif()
foreach(line IN LISTS changelog_lines)
    if(line MATCHES "^ -- .+>  (.+)$")
        set(changelog_stamp "${CMAKE_MATCH_1}")
        break()
    endif()
endforeach()
if(NOT DEFINED changelog_stamp)
    message(FATAL_ERROR "packaging/changelog's newest entry has no trailer line with its date")
endif()
execute_process(COMMAND date -u -d "${changelog_stamp}" "+%s %F"
    OUTPUT_VARIABLE release_time OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE date_failed)
if(date_failed OR NOT release_time MATCHES "^([0-9]+) ([0-9-]+)$")
    message(FATAL_ERROR "packaging/changelog's date '${changelog_stamp}' cannot be read")
endif()
set(release_epoch "${CMAKE_MATCH_1}")
# YYYY-MM-DD
set(TEKMIRA_RELEASE_DATE "${CMAKE_MATCH_2}")

# The time written into the build's outputs (resource data, the package's
# members): SOURCE_DATE_EPOCH when the builder sets it, the release's own
# time otherwise, as Debian's tools do. Never the checkout's or the build's
# time, so two builds of one release agree byte for byte.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(TEKMIRA_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
    set(TEKMIRA_SOURCE_DATE_EPOCH "${release_epoch}")
endif()
# Qt's resource compiler stores each file's modification time unless told
# this time instead.
set_property(GLOBAL PROPERTY RULE_LAUNCH_CUSTOM
    "${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${TEKMIRA_SOURCE_DATE_EPOCH}")

# Debian's flags for this release, hardening=+all: stack protector,
# fortified functions, PIE, read-only relocations and immediate binding
# (Debian 13 adds stack-clash and control-flow protection). They optimise,
# so a debug build leaves them out unless told; the sanitized and fuzzing
# builds bring flags of their own and leave them out too.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(debian_flags_default OFF)
else()
    set(debian_flags_default ON)
endif()
option(TEKMIRA_DEBIAN_BUILD_FLAGS "Build with dpkg-buildflags' hardening=+all flags" ${debian_flags_default})
if(TEKMIRA_DEBIAN_BUILD_FLAGS)
    find_program(DPKG_BUILDFLAGS dpkg-buildflags)
    if(NOT DPKG_BUILDFLAGS)
        message(STATUS "dpkg-buildflags (dpkg-dev) not found: building without Debian's hardening flags")
    else()
        foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
            # From the source folder, so that the build path dpkg-buildflags
            # maps away is this one.
            execute_process(
                COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                    "${DPKG_BUILDFLAGS}" --get ${kind}
                WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
            separate_arguments(flags UNIX_COMMAND "${flags}")
            if(kind STREQUAL LDFLAGS)
                add_link_options(${flags})
            else()
                add_compile_options(${flags})
            endif()
        endforeach()
    endif()
    # Neither the checkout's path nor the build folder's reaches the binary
    # (its debug info, hence its Build ID, and any __FILE__).
    add_compile_options(
        "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
        "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
endif()
