#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
# check-tree.sh ROOT PREFIX APP_ID [package]: checks an installed Tekmira
# under ROOT (a DESTDIR or, with "package", an unpacked or installed Debian
# package) with the install prefix PREFIX.
set -euo pipefail
root=$1 prefix=$2 id=$3 tree=${4:-install}
share=$root$prefix/share
fail() { echo "FAIL: $*" >&2; exit 1; }

[[ -x $root$prefix/bin/tekmira ]] || fail "$prefix/bin/tekmira missing or not executable"

# The validators' warnings count as failures too; their hints do not.
desktop=$share/applications/$id.desktop
[[ -f $desktop ]] || fail "no desktop entry $desktop"
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
if grep -Eq '(error|warning):' <<<"$out"; then fail "desktop-file-validate: $out"; fi

metainfo=$share/metainfo/$id.metainfo.xml
[[ -f $metainfo ]] || fail "no metainfo $metainfo"
# Pedantic, so its notes are shown; an error or a warning fails.
validated=$(appstreamcli validate --pedantic --no-net --no-color "$metainfo" 2>&1) \
    || fail "appstreamcli validate: $validated"
echo "$validated"
if grep -Eq '^[EW]: ' <<<"$validated"; then fail "appstreamcli validate warns: $validated"; fi
# Software centres show a summary whole up to about 35 characters (counted
# as characters, not bytes).
LC_ALL=C.UTF-8
summaries=$(sed -n 's:^ *<summary[^>]*>\(.*\)</summary>$:\1:p' "$metainfo")
[[ -n $summaries ]] || fail "no summary in the metainfo"
while read -r summary; do
    [[ ${#summary} -le 35 ]] || fail "summary '$summary' is longer than 35 characters"
    # A summary is a title, never a sentence: no full stop at its end.
    [[ $summary != *. ]] || fail "summary '$summary' ends with a full stop"
done <<<"$summaries"

# The entry starts the installed program and names the installed icon.
entry() { sed -n "s/^$1=//p" "$desktop"; }
[[ $(entry Exec) == tekmira ]] || fail "Exec is '$(entry Exec)'"
[[ $(entry Icon) == "$id" ]] || fail "Icon is '$(entry Icon)'"
grep -q "<id>$id</id>" "$metainfo" || fail "metainfo id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
    || fail "metainfo does not launch $id.desktop"

# The theme's sizes, from the table the package's install rules follow.
while read -r side; do
    icon=$share/icons/hicolor/${side}x${side}/apps/$id.png
    [[ -f $icon ]] || fail "no ${side}x${side} icon"
    kind=$(file -b "$icon")
    [[ $kind == "PNG image data, $side x $side, 8-bit/color RGBA"* ]] || fail "${side}x${side} icon is: $kind"
done < <(awk '$1 ~ /^[0-9]/ && $3 == "hicolor" {print $1}' "$(dirname "${BASH_SOURCE[0]}")/../../assets/icon-sizes.txt")
svg=$share/icons/hicolor/scalable/apps/$id.svg
[[ -f $svg ]] || fail "no scalable icon"
[[ $(file -b "$svg") == SVG* ]] || fail "scalable icon is: $(file -b "$svg")"
# The manual pages, readable by man without a warning: as installed, and
# compressed in the package, which adds Debian's copyright file and the
# upstream changelog (NEWS).
suffix=
if [[ $tree == package ]]; then
    suffix=.gz
    copyright=$share/doc/tekmira/copyright
    if ! grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" \
        || ! grep -qx 'License: Expat' "$copyright" || ! grep -q '^ Permission is hereby granted' "$copyright"; then
        fail "share/doc/tekmira/copyright is not the licence in Debian's copyright format"
    fi
    zcat "$share/doc/tekmira/changelog.gz" | head -n1 | grep -q '^Tekmira ' || fail "no upstream changelog.gz"
    zcat "$share/doc/tekmira/changelog.Debian.gz" | head -n1 | grep -q '^tekmira (' \
        || fail "no changelog.Debian.gz"
else
    # Nothing a distribution adds of its own.
    [[ ! -e $share/doc ]] || fail "the install puts files into share/doc: $(find "$share/doc")"
fi
for page in man/man1/tekmira.1 man/tr/man1/tekmira.1; do
    [[ -f $share/$page$suffix ]] || fail "no manual page $page$suffix"
    warned=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$share/$page$suffix" 2>&1 >/dev/null) \
        || fail "man cannot show $page$suffix"
    [[ -z $warned ]] || fail "man warns on $page$suffix: $warned"
done
echo "installed tree under $root$prefix is complete"
