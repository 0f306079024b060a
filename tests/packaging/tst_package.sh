#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
# tst_package.sh CHANGES PROBE FACTS: checks what dpkg-buildpackage made
# (CHANGES, the .changes beside the files it names, and build.log): lintian
# on all of it, the binary package's control data, hardening and contents, a
# catalogue AppStream composes from it, the source package, and the packaged
# program starting. FACTS is the file the build writes with the application
# id and the version.
set -euo pipefail
changes=$(realpath "$1") probe=$(realpath "$2") facts=$3
here=$(dirname "${BASH_SOURCE[0]}")
made=$(dirname "$changes")
id=$(sed -n 's/^id=//p' "$facts")
version=$(sed -n 's/^version=//p' "$facts")
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

arch=$(dpkg --print-architecture)
debian_version=$(sed -n 's/^Version: //p' "$changes")
# The upstream version is the project's, with a Debian revision after it.
[[ $debian_version == "$version"-* ]] || fail "the package's version $debian_version is not $version with a revision"
# Each numbered Debian release's build has a version of its own, so that one
# apt repository holds the packages of 12 and 13 side by side.
# shellcheck source=/dev/null # the running system's
release=$(. /etc/os-release && echo "${VERSION_ID:-}")
if [[ -n $release ]]; then
    [[ $debian_version == *"~deb${release}u1" ]] || fail "the package's version $debian_version does not end in ~deb${release}u1"
fi
deb=$made/tekmira_${debian_version}_$arch.deb
[[ -f $deb ]] || fail "no $(basename "$deb") beside $(basename "$changes")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == tekmira ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$debian_version" ]] || fail "Version is '$(field Version)'"
[[ $(field Section) == graphics ]] || fail "Section is '$(field Section)'"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
[[ -n $(field Description) ]] || fail "no Description"
depends=$(field Depends)
echo "Depends: $depends"
# The libraries the program links, each by its Debian runtime package.
names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
# Debian 13 renamed those whose ABI changed with the 64-bit time_t to
# NAMEt64 (libqt6core6t64).
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libqrencode4 libc6 libstdc++6; do
    grep -Eq "^${needed//+/\\+}(t64)?\$" <<<"$names" || fail "Depends lacks $needed"
done

# Qt's Turkish texts are wanted, not needed: without them Qt's own texts
# stay English.
grep -Fxq qt6-translations-l10n <<<"$names" && fail "Depends holds qt6-translations-l10n, which the program can do without"
recommends=$(tr ',' '\n' <<<"$(field Recommends)" | sed 's/^ *//; s/[ (].*//')
for wanted in fonts-dejavu-core qt6-translations-l10n qt6-wayland; do
    grep -Fxq "$wanted" <<<"$recommends" || fail "Recommends lacks $wanted: $(field Recommends)"
done

# Debian's own checker, over the .changes: the source package, the binary
# ones and the upload itself. Its errors and warnings fail the package; its
# informational and pedantic notes are shown only.
command -v lintian >/dev/null || fail "lintian is not installed"
linted=0 suppress=()
# A lintian older than the package's Standards-Version (Debian 12's knows
# 4.6.2) warns only that it cannot check it; a newer one checks it.
standards=$(sed -n 's/^Standards-Version: //p' "$made"/tekmira_*.dsc)
known=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["releases"][0]["version"])' \
    /usr/share/lintian/data/debian-policy/releases.json) || fail "lintian's list of policy releases cannot be read"
if dpkg --compare-versions "${known%.0}" lt "$standards"; then
    echo "lintian knows Standards-Version $known, the package follows $standards: newer-standards-version is not counted"
    suppress=(--suppress-tags newer-standards-version)
fi
report=$(lintian --fail-on error,warning --display-info --pedantic "${suppress[@]}" "$changes" 2>&1) || linted=$?
grep -v '^running with root privileges' <<<"$report" || true
[[ $linted -eq 0 ]] || fail "lintian (exit $linted): errors or warnings above"
# Two of its notes are ours to keep away: the binary bound lazily, and the
# compilers' sections left in it.
for tag in hardening-no-bindnow binary-has-unneeded-section; do
    grep -q ": $tag" <<<"$report" && fail "lintian reports $tag"
done

dpkg-deb -x "$deb" "$scratch/root"
bash "$here/check-tree.sh" "$scratch/root" /usr "$id" package

# Built as Debian builds its own programs (dpkg-buildflags, hardening=+all).
# The build's own compiler lines (debhelper makes them verbose) say what it
# was given.
compile_options=$(grep -m1 -- '-c .*app/main\.cpp' "$made/build.log") || fail "no compiler line for main.cpp in build.log"
command -v hardening-check >/dev/null || fail "hardening-check (devscripts) is not installed"
hardened=$(hardening-check --verbose "$scratch/root/usr/bin/tekmira" || true)
echo "$hardened"
for property in 'Position Independent Executable' 'Stack protected' 'Read-only relocations' 'Immediate binding'; do
    grep -q "^ $property: yes" <<<"$hardened" || fail "hardening-check: $property is not yes"
done
# Fortification turns a call into its checked form only where the compiler
# knows the buffer's size and cannot prove the length fits. Where every call
# is proven safe when compiling (a read into a local buffer of its own size)
# or writes to a buffer of unknown size (memcpy inside a container),
# hardening-check finds no checked call to count: then the build must at
# least have asked for fortification, optimised, as it works only then.
if ! grep -q '^ Fortify Source functions: yes' <<<"$hardened"; then
    grep -q '^ Fortify Source functions: no, only unprotected functions found' <<<"$hardened" \
        || fail "hardening-check: fortify source functions"
    [[ " $compile_options " =~ \ -D_FORTIFY_SOURCE=[1-9]\  ]] || fail "the build does not define _FORTIFY_SOURCE"
    [[ " $compile_options " =~ \ -O[1-3s]\  ]] || fail "the build is not optimised, so _FORTIFY_SOURCE does nothing"
    echo "fortification asked for; no call needed a run-time check:" \
        "$(sed -n 's/^\tunprotected: //p' <<<"$hardened" | sort -u | paste -sd ' ')"
fi

# The software centres' catalogue, composed from the installed tree as a
# distribution composes it, keeps Tekmira with its icons cached.
command -v appstreamcli >/dev/null || fail "appstreamcli is not installed"
composed=$(appstreamcli compose --no-color --origin=tekmira --result-root="$scratch/catalogue" \
    "$scratch/root" 2>&1) || fail "appstreamcli compose: $composed"
catalogue=$(find "$scratch/catalogue" -name tekmira.xml.gz)
[[ -n $catalogue ]] || fail "appstreamcli compose wrote no catalogue: $composed"
listed=$(zcat "$catalogue")
grep -q "<id>$id</id>" <<<"$listed" || fail "the catalogue lost $id: $composed"
# AppStream 1.2 (Debian unstable) caches them as JPEG XL, older ones as PNG.
for side in 48 64 128; do
    cached=$(grep -oE "<icon type=\"cached\" width=\"$side\" height=\"$side\">${id//./\\.}\.(png|jxl)</icon>" \
        <<<"$listed" | sed 's/<[^>]*>//g' | head -n 1)
    [[ -n $cached ]] || fail "the catalogue has no cached ${side}x$side icon: $composed"
    find "$scratch/catalogue" -path "*/icons/tekmira/${side}x$side/$cached" | grep -q . \
        || fail "compose stored no ${side}x$side icon ($cached)"
done
echo "appstreamcli compose keeps $id with its cached icons"

# The source package unpacks, and holds the sources with debian/, never a
# build folder or git's data.
dsc=$made/tekmira_${debian_version}.dsc
[[ -f $dsc ]] || fail "no $(basename "$dsc")"
dpkg-source --no-check -x "$dsc" "$scratch/source" >/dev/null || fail "dpkg-source -x $(basename "$dsc")"
[[ -f $scratch/source/CMakeLists.txt && -x $scratch/source/debian/rules ]] \
    || fail "the source package lacks CMakeLists.txt or debian/rules"
leftovers=$(cd "$scratch/source" && find . \( -name build -o -name .git -o -name 'obj-*' \) -print | head -n 5)
[[ -z $leftovers ]] || fail "the source package holds a build folder or git's data: $leftovers"

# The packaged program itself starts and shows its main window.
shown=$(cd "$scratch" && QT_QPA_PLATFORM=offscreen LD_PRELOAD=$probe \
    timeout 30 "$scratch/root/usr/bin/tekmira" 2>"$scratch/run.log") \
    || { cat "$scratch/run.log" >&2; fail "the packaged program did not show its window: $shown"; }
echo "$shown"
value() { sed -n "s/^$1=//p" <<<"$shown"; }
[[ $(value title) == Tekmira ]] || fail "window title is '$(value title)'"
# The main window's size as the tests' facts state it.
size=$(sed -n 's/^main window: //p' "$here/../facts.txt")
[[ -n $size && $(value size) == "$size" ]] || fail "window size is '$(value size)', not '$size'"
[[ $(value background) == '#4a7dbc' ]] || fail "background is '$(value background)'"
[[ $(value desktopFileName) == "$id" ]] || fail "desktop file name is '$(value desktopFileName)'"
# Qt's X11 window class is the application name.
wmclass=$(sed -n 's/^StartupWMClass=//p' "$scratch/root/usr/share/applications/$id.desktop")
[[ $(value applicationName) == "$wmclass" ]] || fail "application name '$(value applicationName)' is not StartupWMClass '$wmclass'"
echo "package $(basename "$deb") is sound"
