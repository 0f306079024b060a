# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
# cmake -DMAKER_INFO=<ui/MakerInfo.cmake> -DOUT=<dir> -DTEKMIRA_...=... -P WriteMakerHeader.cmake
# Writes the maker's header as a configuration would, outside one.
include("${MAKER_INFO}")
tekmira_write_maker_header("${OUT}")
