#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
# Renders every PNG in this folder from the SVG sources in src/.
# Usage: bash assets/render.sh   (from any directory)
#
# rsvg-convert draws the pictures; ImageMagick's convert then fixes the PNG
# colour type (RGB for the background tile, RGBA for the rest) and drops
# metadata and timestamps, so running this twice gives byte-identical files.
set -euo pipefail

here=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
src=$here/src

need() {
    if ! command -v "$1" >/dev/null 2>&1; then
        echo "render.sh: '$1' not found; install the Debian package '$2' (apt-get install $2)" >&2
        exit 1
    fi
}
need rsvg-convert librsvg2-bin
need convert imagemagick

tmp=$(mktemp -d)
trap 'rm -rf -- "$tmp"' EXIT

# Fixed output settings: no text, time or colour-profile chunks, maximum zlib.
png_opts=(-strip -define png:exclude-chunks=all -define png:include-chunks=none
          -define png:compression-level=9 -define png:compression-strategy=0
          -define png:compression-filter=5)

# rgba SVG SIZE OUT: SIZE x SIZE, 8-bit RGBA (PNG colour type 6).
rgba() {
    rsvg-convert --width "$2" --height "$2" --keep-aspect-ratio --format png \
        --output "$tmp/r.png" "$src/$1"
    convert "$tmp/r.png" "${png_opts[@]}" "PNG32:$here/$3"
}

# rgb SVG SIZE OUT: as rgba, but with the alpha channel dropped (colour type 2).
rgb() {
    rsvg-convert --width "$2" --height "$2" --keep-aspect-ratio --format png \
        --output "$tmp/r.png" "$src/$1"
    convert "$tmp/r.png" -background white -alpha remove -alpha off \
        "${png_opts[@]}" "PNG24:$here/$3"
}

mkdir -p "$here/icon"

rgb  arkaplan.svg 1  arkaplan.png
rgba tekmira.svg  64 qrkodeiconn.png
rgba DVIkon32.svg 33 DVIkon32.png
rgba facebook.svg 64 facebook.png
rgba twitter.svg  64 twitter.png

# Window icon, in the sizes of icon-sizes.txt. The full drawing is on a 64
# grid; 48 and below get their own simplified drawings so the small sizes
# stay sharp instead of blurring.
while read -r side drawing _; do
    [[ $side =~ ^[0-9]+$ ]] || continue
    rgba "$drawing" "$side" "icon/tekmira-$side.png"
done <"$here/icon-sizes.txt"

# The scalable icon installed for the desktop is the main drawing itself.
cp -- "$src/tekmira.svg" "$here/icon/tekmira.svg"

echo "render.sh: PNGs written under $here"
