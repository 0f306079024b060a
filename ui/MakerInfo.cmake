# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
# The maker's values shown and linked by the About window, turned into a
# generated C++ header.

# tekmira_cxx_literal(<out-var> <value>): <value> as a C++ narrow string
# literal holding its exact UTF-8 bytes. Every byte is written as a hex
# escape, so no quote, backslash, line break or anything else in the value
# can end the literal or reach the compiler as code.
function(tekmira_cxx_literal out value)
    string(HEX "${value}" hex)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
    set(${out} "\"${escaped}\"" PARENT_SCOPE)
endfunction()

# tekmira_write_maker_header(<dir>): writes <dir>/MakerInfo.h from the
# TEKMIRA_AUTHOR_NAME, TEKMIRA_AUTHOR_EMAIL, TEKMIRA_RIGHTS_NOTICE and
# TEKMIRA_*_URL variables seen by the caller. The four addresses must be
# plain web addresses: anything else stops the configuration here rather
# than giving a link that opens nothing, or something other than a page.
function(tekmira_write_maker_header dir)
    foreach(name AUTHOR_NAME AUTHOR_EMAIL RIGHTS_NOTICE)
        tekmira_cxx_literal(${name}_LITERAL "${TEKMIRA_${name}}")
    endforeach()
    foreach(name AUTHOR_URL MAKER_URL FACEBOOK_URL TWITTER_URL)
        set(address "${TEKMIRA_${name}}")
        if(NOT address MATCHES "^https?://[^ \t\r\n]+$")
            message(FATAL_ERROR
                "TEKMIRA_${name} must be an http:// or https:// address without spaces, not '${address}'")
        endif()
        tekmira_cxx_literal(${name}_LITERAL "${address}")
    endforeach()
    configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/MakerInfo.h.in" "${dir}/MakerInfo.h" @ONLY)
endfunction()
