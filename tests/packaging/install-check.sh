#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
# install-check.sh DEB PROBE FACTS: installs the package with apt as a user would,
# checks the installed files, starts the installed program, and removes the
# package again, leaving none of its files. Changes the system it runs on:
# ./dev runs it only where that is wanted (the Debian 13 chroot). FACTS is
# the file the build writes with the application id.
set -euo pipefail
deb=$(realpath "$1") probe=$(realpath "$2")
here=$(dirname "${BASH_SOURCE[0]}")
fail() { echo "FAIL: $*" >&2; exit 1; }
id=$(sed -n 's/^id=//p' "$3")
[[ -n $id ]] || fail "no application id in $3"
log=$(mktemp)
trap 'rm -f -- "$log"' EXIT

apt() {
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -q "$@" >"$log" 2>&1 \
        || { cat "$log" >&2; fail "apt-get $*"; }
}

# shellcheck source=/dev/null # the running system's
echo "Installing $(basename "$deb") with apt on Debian $(. /etc/os-release && echo "${VERSION_ID:-unstable}")"
apt install --no-install-recommends "$deb"
[[ $(dpkg-query -W -f='${Status}' tekmira) == 'install ok installed' ]] || fail "tekmira is not installed"
[[ $(command -v tekmira) == /usr/bin/tekmira ]] || fail "tekmira is not /usr/bin/tekmira on PATH"
bash "$here/check-tree.sh" / /usr "$id" package

shown=$(cd /tmp && QT_QPA_PLATFORM=offscreen LD_PRELOAD=$probe timeout 30 tekmira 2>"$log") \
    || { cat "$log" >&2; fail "the installed program did not show its window: $shown"; }
grep -qx 'title=Tekmira' <<<"$shown" || fail "the installed program showed: $shown"
echo "the installed program shows its window"

apt purge tekmira
dpkg-query -W -f='${Status}' tekmira 2>/dev/null | grep -q installed && fail "tekmira is still installed"
for left in /usr/bin/tekmira "/usr/share/applications/$id.desktop" "/usr/share/metainfo/$id.metainfo.xml" \
    /usr/share/doc/tekmira; do
    [[ ! -e $left ]] || fail "$left is left after removing the package"
done
echo "$(basename "$deb") installs, starts and removes cleanly"
