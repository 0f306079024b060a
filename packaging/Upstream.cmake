# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
# The packager's values: where Tekmira lives, who keeps it and who develops
# it. Set once here (the defaults are placeholders under example.org) or
# when configuring; the metainfo, the manual pages and the Debian package
# take them from the cache.
set(TEKMIRA_HOMEPAGE_URL "https://tekmira.example.org/" CACHE STRING "Tekmira's home page")
set(TEKMIRA_BUGTRACKER_URL "https://tekmira.example.org/bugs/" CACHE STRING "Where bugs are reported")
set(TEKMIRA_SOURCE_URL "https://tekmira.example.org/source/" CACHE STRING "The source repository, to browse")
set(TEKMIRA_SCREENSHOT_URL "https://tekmira.example.org/screenshots/" CACHE STRING
    "The folder on the web that holds docs/tekmira.png as tekmira.png")
set(TEKMIRA_MAINTAINER "Tekmira <tekmira@example.org>" CACHE STRING
    "Maintainer, as 'Name <address>': the package's and the address security reports go to")
set(TEKMIRA_DEVELOPER_NAME "${TEKMIRA_AUTHOR_NAME}" CACHE STRING
    "Developer's name in the AppStream metainfo")
set(TEKMIRA_DEVELOPER_ID "io.github.tekmira" CACHE STRING
    "Developer's id in the AppStream metainfo (reverse domain name)")

foreach(name HOMEPAGE_URL BUGTRACKER_URL SOURCE_URL SCREENSHOT_URL)
    if(NOT TEKMIRA_${name} MATCHES "^https?://[^ \t\r\n\"<>&]+/?$")
        message(FATAL_ERROR "TEKMIRA_${name} must be an http:// or https:// address without spaces, not '${TEKMIRA_${name}}'")
    endif()
endforeach()
if(NOT TEKMIRA_SCREENSHOT_URL MATCHES "/$")
    message(FATAL_ERROR "TEKMIRA_SCREENSHOT_URL names a folder and ends with '/', not '${TEKMIRA_SCREENSHOT_URL}'")
endif()
if(NOT TEKMIRA_MAINTAINER MATCHES "^([^<>\n]+[^ <>\n]) <([^<>@ \n]+@[^<>@ \n]+)>$")
    message(FATAL_ERROR "TEKMIRA_MAINTAINER must be 'Name <address>', not '${TEKMIRA_MAINTAINER}'")
endif()
set(TEKMIRA_MAINTAINER_EMAIL "${CMAKE_MATCH_2}")
if(NOT TEKMIRA_DEVELOPER_ID MATCHES "^[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)+$")
    message(FATAL_ERROR "TEKMIRA_DEVELOPER_ID must be a reverse domain name such as org.example, not '${TEKMIRA_DEVELOPER_ID}'")
endif()
