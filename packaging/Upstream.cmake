# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
# Where Tekmira lives: its home, its repository and where bugs go, named
# after the application id's io.github.tekmira. The metainfo and the manual
# pages take them from the cache; packaging/debian writes the same ones
# itself (tst_debian holds the two alike).
# A build folder configured when the defaults were placeholders under
# example.org takes the real ones.
foreach(name IN ITEMS HOMEPAGE_URL BUGTRACKER_URL SOURCE_URL SCREENSHOT_URL)
    if("${TEKMIRA_${name}}" MATCHES "^https://tekmira\\.example\\.org/")
        unset(TEKMIRA_${name} CACHE)
    endif()
endforeach()
set(TEKMIRA_HOMEPAGE_URL "https://github.com/tekmira/tekmira" CACHE STRING "Tekmira's home page")
set(TEKMIRA_BUGTRACKER_URL "https://github.com/tekmira/tekmira/issues" CACHE STRING "Where bugs are reported")
set(TEKMIRA_SOURCE_URL "https://github.com/tekmira/tekmira" CACHE STRING "The source repository, to browse")
set(TEKMIRA_SECURITY_URL "https://github.com/tekmira/tekmira/security/advisories/new" CACHE STRING
    "Where security faults are reported privately")
# The release's own copy of docs/tekmira.png, as its tag keeps it.
set(TEKMIRA_SCREENSHOT_URL "https://raw.githubusercontent.com/tekmira/tekmira/v${PROJECT_VERSION}/docs/tekmira.png"
    CACHE STRING "The screenshot of the main window (docs/tekmira.png) on the web")
set(TEKMIRA_DEVELOPER_NAME "${TEKMIRA_AUTHOR_NAME}" CACHE STRING
    "Developer's name in the AppStream metainfo")
set(TEKMIRA_DEVELOPER_ID "io.github.tekmira" CACHE STRING
    "Developer's id in the AppStream metainfo (reverse domain name)")

foreach(name HOMEPAGE_URL BUGTRACKER_URL SOURCE_URL SECURITY_URL SCREENSHOT_URL)
    if(NOT TEKMIRA_${name} MATCHES "^https?://[^ \t\r\n\"<>&]+/?$")
        message(FATAL_ERROR "TEKMIRA_${name} must be an http:// or https:// address without spaces, not '${TEKMIRA_${name}}'")
    endif()
endforeach()
if(NOT TEKMIRA_SCREENSHOT_URL MATCHES "\\.png$")
    message(FATAL_ERROR "TEKMIRA_SCREENSHOT_URL names a PNG picture, not '${TEKMIRA_SCREENSHOT_URL}'")
endif()
if(NOT TEKMIRA_DEVELOPER_ID MATCHES "^[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)+$")
    message(FATAL_ERROR "TEKMIRA_DEVELOPER_ID must be a reverse domain name such as org.example, not '${TEKMIRA_DEVELOPER_ID}'")
endif()
