#!/usr/bin/env bash
# check-tree.sh ROOT PREFIX APP_ID: checks an installed Tekmira under ROOT
# (a DESTDIR or an unpacked package) with the install prefix PREFIX.
set -euo pipefail
root=$1 prefix=$2 id=$3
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
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"

# The entry starts the installed program and names the installed icon.
entry() { sed -n "s/^$1=//p" "$desktop"; }
[[ $(entry Exec) == tekmira ]] || fail "Exec is '$(entry Exec)'"
[[ $(entry Icon) == "$id" ]] || fail "Icon is '$(entry Icon)'"
grep -q "<id>$id</id>" "$metainfo" || fail "metainfo id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
    || fail "metainfo does not launch $id.desktop"

for side in 16 24 32 48 64 128 256; do
    icon=$share/icons/hicolor/${side}x${side}/apps/$id.png
    [[ -f $icon ]] || fail "no ${side}x${side} icon"
    kind=$(file -b "$icon")
    [[ $kind == "PNG image data, $side x $side, 8-bit/color RGBA"* ]] || fail "${side}x${side} icon is: $kind"
done
svg=$share/icons/hicolor/scalable/apps/$id.svg
[[ -f $svg ]] || fail "no scalable icon"
[[ $(file -b "$svg") == SVG* ]] || fail "scalable icon is: $(file -b "$svg")"
grep -q '^MIT License' "$share/doc/tekmira/copyright" || fail "no licence in share/doc/tekmira/copyright"
echo "installed tree under $root$prefix is complete"
