#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
# tst_package.sh CPACK BUILD_DIR APP_ID VERSION PROBE COMPILE_OPTIONS: builds
# the Debian package, checks its control data, hardening and contents, lets
# AppStream compose a catalogue from it, and starts the packaged program.
set -euo pipefail
cpack=$1 build=$2 id=$3 version=$4 probe=$5 compile_options=$6
here=$(dirname "${BASH_SOURCE[0]}")
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 \
    || { cat "$scratch/cpack.log" >&2; fail "cpack"; }
debs=("$scratch"/out/tekmira_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one tekmira_*.deb, got: ${debs[*]}"
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[[ $(basename "$deb") == "tekmira_${version}_$arch.deb" ]] || fail "package file is $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == tekmira ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)'"
[[ $(field Section) == graphics ]] || fail "Section is '$(field Section)'"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
[[ -n $(field Description) ]] || fail "no Description"
depends=$(field Depends)
echo "Depends: $depends"
# The libraries the program links, each by its Debian runtime package, and
# the Turkish translations of Qt it loads.
names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
# Debian 13 renamed those whose ABI changed with the 64-bit time_t to
# NAMEt64 (libqt6core6t64).
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libqrencode4 libc6 libstdc++6 qt6-translations-l10n; do
    grep -Eq "^${needed//+/\\+}(t64)?\$" <<<"$names" || fail "Depends lacks $needed"
done

recommends=$(tr ',' '\n' <<<"$(field Recommends)" | sed 's/^ *//; s/[ (].*//')
for wanted in fonts-dejavu-core qt6-wayland; do
    grep -Fxq "$wanted" <<<"$recommends" || fail "Recommends lacks $wanted: $(field Recommends)"
done

# Debian's own checker: its errors and warnings fail the package; its
# informational and pedantic notes are shown only.
command -v lintian >/dev/null || fail "lintian is not installed"
linted=0
report=$(lintian --fail-on error,warning --display-info --pedantic "$deb" 2>&1) || linted=$?
grep -v '^running with root privileges' <<<"$report" || true
[[ $linted -eq 0 ]] || fail "lintian (exit $linted): errors or warnings above"
# Two of its notes are ours to keep away: the binary bound lazily, and the
# compilers' sections left in it.
for tag in hardening-no-bindnow binary-has-unneeded-section; do
    grep -q ": $tag" <<<"$report" && fail "lintian reports $tag"
done

dpkg-deb -x "$deb" "$scratch/root"
bash "$here/check-tree.sh" "$scratch/root" /usr "$id"

# Built as Debian builds its own programs (dpkg-buildflags, hardening=+all).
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
for side in 48 64 128; do
    grep -q "<icon type=\"cached\" width=\"$side\" height=\"$side\">$id.png</icon>" <<<"$listed" \
        || fail "the catalogue has no cached ${side}x$side icon: $composed"
    find "$scratch/catalogue" -path "*/icons/tekmira/${side}x$side/$id.png" | grep -q . \
        || fail "compose stored no ${side}x$side icon"
done
echo "appstreamcli compose keeps $id with its cached icons"

# The source package holds the sources, never a build folder or git's data.
"$cpack" --config "$build/CPackSourceConfig.cmake" -B "$scratch/source" >"$scratch/cpack-source.log" 2>&1 \
    || { cat "$scratch/cpack-source.log" >&2; fail "cpack of the sources"; }
members=$(tar -tJf "$scratch"/source/tekmira-*-Source.tar.xz)
grep -q '^[^/]*/CMakeLists\.txt$' <<<"$members" || fail "the source package has no CMakeLists.txt"
if grep -E '^[^/]*/(build/|\.git(/|$))' <<<"$members" | head -n 5 >&2; then
    fail "the source package holds a build folder or git's data"
fi

# The packaged program itself starts and shows its main window.
shown=$(cd "$scratch" && QT_QPA_PLATFORM=offscreen LD_PRELOAD=$probe \
    timeout 30 "$scratch/root/usr/bin/tekmira" 2>"$scratch/run.log") \
    || { cat "$scratch/run.log" >&2; fail "the packaged program did not show its window: $shown"; }
echo "$shown"
value() { sed -n "s/^$1=//p" <<<"$shown"; }
[[ $(value title) == Tekmira ]] || fail "window title is '$(value title)'"
[[ $(value size) == 512x289 ]] || fail "window size is '$(value size)'"
[[ $(value background) == '#4a7dbc' ]] || fail "background is '$(value background)'"
[[ $(value desktopFileName) == "$id" ]] || fail "desktop file name is '$(value desktopFileName)'"
# Qt's X11 window class is the application name.
wmclass=$(sed -n 's/^StartupWMClass=//p' "$scratch/root/usr/share/applications/$id.desktop")
[[ $(value applicationName) == "$wmclass" ]] || fail "application name '$(value applicationName)' is not StartupWMClass '$wmclass'"
echo "package $(basename "$deb") is sound"
