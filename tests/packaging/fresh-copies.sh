#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
# fresh-copies.sh SOURCE FACTS OUT: makes the package as a new user would, with
# `./dev package` in a copy of SOURCE's files that has no build folder, and
# checks it installs, both as the package and with `cmake --install`. Then
# makes it again in a second copy, in another folder, a little later and
# under another umask, and checks the two packages are the same byte for
# byte. The first copy's package is left in OUT. FACTS is the file the build
# writes with the application id and the version.
set -euo pipefail
source=$(realpath "$1") facts=$2 out=$3
here=$(realpath "$(dirname "${BASH_SOURCE[0]}")")
id=$(sed -n 's/^id=//p' "$facts")
version=$(sed -n 's/^version=//p' "$facts")
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Debian's tools take the time from the changelog when the builder sets
# none; that is the case checked here.
unset SOURCE_DATE_EPOCH

# copy DIR UMASK: the sources as a clone would have them, with the times
# and modes a checkout makes now under UMASK (not the sources' own).
copy() {
    mkdir -p "$1"
    (umask "$2" && tar -C "$source" --exclude=./build --exclude=./.git --exclude=./.cache -cf - . \
        | tar -C "$1" -x --touch --no-same-permissions -f -)
}

# package DIR UMASK: `./dev package` there, as the README says; the package
# it made.
package() {
    local log deb
    log=$scratch/$(basename "$(dirname "$1")").log
    (cd "$1" && umask "$2" && ./dev package >"$log" 2>&1) || { tail -n 40 "$log" >&2; fail "./dev package in $1"; }
    deb=$1/build/default/tekmira_${version}_$(dpkg --print-architecture).deb
    [[ -f $deb ]] || fail "./dev package in $1 made no $(basename "$deb")"
    echo "$deb"
}

first=$scratch/one/tekmira
copy "$first" 022
deb=$(package "$first" 022)
echo "A fresh copy made $(basename "$deb")"

# What it made installs: the package's files, and the build's own install
# (the README's other route) into a scratch root.
lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 \
    || { cat "$scratch/lintian.log" >&2; fail "lintian on the fresh copy's package"; }
dpkg-deb -x "$deb" "$scratch/unpacked"
bash "$here/check-tree.sh" "$scratch/unpacked" /usr "$id" >/dev/null
DESTDIR=$scratch/installed cmake --install "$first/build/default" >/dev/null \
    || fail "cmake --install of the fresh copy's build"
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$first/build/default/CMakeCache.txt")
bash "$here/check-tree.sh" "$scratch/installed" "$prefix" "$id" >/dev/null
echo "the fresh copy's package and its cmake --install are complete"

# The same release made again elsewhere, later, by a builder with a tighter
# umask.
sleep 2
second=$scratch/two/somewhere/else/tekmira
copy "$second" 077
again=$(package "$second" 077)
if ! cmp -s "$deb" "$again"; then
    mkdir -p "$scratch/diff/one" "$scratch/diff/two"
    for side in one two; do
        [[ $side == one ]] && d=$deb || d=$again
        dpkg-deb -c "$d" >"$scratch/diff/$side.list"
        dpkg-deb -R "$d" "$scratch/diff/$side/tree"
    done
    diff "$scratch/diff/one.list" "$scratch/diff/two.list" | head -n 20 >&2 || true
    diff -r "$scratch/diff/one/tree" "$scratch/diff/two/tree" | head -n 20 >&2 || true
    fail "two fresh copies made different packages"
fi
echo "a second copy (another folder, later, umask 077) made the same package byte for byte"
mkdir -p "$out"
cp -- "$deb" "$out/"
