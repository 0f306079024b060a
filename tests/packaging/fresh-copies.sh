#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
# fresh-copies.sh SOURCE FACTS OUT: makes the package as a new user would, with
# `./dev package` (dpkg-buildpackage) in a copy of SOURCE's files that has no
# build folder, and checks it installs, both as the package and with
# `cmake --install`. Then makes it again in a second copy, in another folder,
# a little later and under another umask, and checks the two packages are
# the same byte for byte. The first copy's .changes and every file it names
# are left in OUT. FACTS is the file the build writes with the application id.
set -euo pipefail
source=$(realpath "$1") facts=$2 out=$3
here=$(realpath "$(dirname "${BASH_SOURCE[0]}")")
id=$(sed -n 's/^id=//p' "$facts")
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Debian's tools take the time from the changelog when the builder sets
# none; that is the case checked here.
unset SOURCE_DATE_EPOCH
arch=$(dpkg --print-architecture)

# copy DIR UMASK: the sources as a clone would have them, with the times
# and modes a checkout makes now under UMASK (not the sources' own).
copy() {
    mkdir -p "$1"
    (umask "$2" && tar -C "$source" --exclude=./build --exclude=./.git --exclude=./.cache -cf - . \
        | tar -C "$1" -x --touch --no-same-permissions -f -)
}

# package DIR UMASK: `./dev package` there, as the README says; the binary
# package it made.
package() {
    local log
    log=$scratch/$(basename "$(dirname "$1")").log
    (cd "$1" && umask "$2" && ./dev package >"$log" 2>&1) || { tail -n 40 "$log" >&2; fail "./dev package in $1"; }
    local debs=("$1"/build/package/tekmira_*_"$arch".deb)
    [[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "./dev package in $1 made no tekmira_*_$arch.deb: ${debs[*]}"
    echo "${debs[0]}"
}

first=$scratch/one/tekmira
copy "$first" 022
deb=$(package "$first" 022)
echo "A fresh copy made $(basename "$deb")"

# What it made installs: the package's files, and the build's own install
# (the README's other route) into a scratch root.
dpkg-deb -x "$deb" "$scratch/unpacked"
bash "$here/check-tree.sh" "$scratch/unpacked" /usr "$id" package >/dev/null
(cd "$first" && cmake --preset default -DBUILD_TESTING=OFF -DTEKMIRA_BUILD_BENCH=OFF \
    && cmake --build --preset default --target tekmira) >"$scratch/build.log" 2>&1 \
    || { tail -n 40 "$scratch/build.log" >&2; fail "building the program in the fresh copy"; }
DESTDIR=$scratch/installed cmake --install "$first/build/default" >/dev/null \
    || fail "cmake --install of the fresh copy's build"
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$first/build/default/CMakeCache.txt")
bash "$here/check-tree.sh" "$scratch/installed" "$prefix" "$id" >/dev/null
echo "the fresh copy's package and its cmake --install are complete"

# The same release made again elsewhere, later, by a builder with a tighter
# umask, and without the tests (the first copy ran them), which build nothing
# the package holds. Later by the clock: past the second the first package was
# written in (a package's times are whole seconds), so that a time of the
# making that leaks into it differs.
made=$(stat -c %Y "$deb")
while (($(date +%s) <= made)); do sleep 0.1; done
second=$scratch/two/somewhere/else/tekmira
copy "$second" 077
again=$(DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }nocheck" package "$second" 077)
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
echo "a second copy (another folder, later, umask 077, no tests) made the same package byte for byte"
mkdir -p "$out"
made=$(dirname "$deb")
changes=("$made"/tekmira_*_"$arch".changes)
cp -- "${changes[0]}" "$made/build.log" "$out/"
# The files the .changes names: the sources, the packages, the build's record.
sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]\{32\} [0-9]\+ [^ ]\+ [^ ]\+ //p' "${changes[0]}" \
    | while read -r file; do cp -- "$made/$file" "$out/"; done
