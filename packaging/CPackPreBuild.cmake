# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
# Run by cpack on the staged files before it packs them: folders 0755, files
# 0644 or, where executable, 0755, whatever the builder's umask made them.
execute_process(COMMAND chmod -R u+rwX,go=u,go-w "${CPACK_TEMPORARY_DIRECTORY}" COMMAND_ERROR_IS_FATAL ANY)
