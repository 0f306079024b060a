#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
# tst_install.sh BUILD_DIR PREFIX APP_ID: installs the build into a scratch
# DESTDIR and checks what landed there.
set -euo pipefail
build=$1 prefix=$2 id=$3
here=$(dirname "${BASH_SOURCE[0]}")
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT

DESTDIR=$scratch cmake --install "$build" >/dev/null
bash "$here/check-tree.sh" "$scratch" "$prefix" "$id"
