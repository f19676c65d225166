#!/usr/bin/env bash
# Renders the game's pictures and icon from their drawings (*.svg) and encodes them as the
# program carries them. The results are committed, so building the game never needs this.
#
#   devil.jpg     125 x 133  baseline JPEG     the prologue's devil
#   portrait.jpg   91 x 117  baseline JPEG     the hub's guide
#   credits.jpg   150 x 145  progressive JPEG  the credits emblem
#   icon.png       32 x 32   RGBA PNG          the window and desktop icon
#   icon.ico       32 x 32   one 32-bit image  the same icon for the Windows resource script
#
# Debian packages: librsvg2-bin imagemagick libjpeg-turbo-progs fonts-dejavu-core
# fonts-dejavu-extra.
set -euo pipefail
cd "$(dirname "$0")"

for tool in rsvg-convert:librsvg2-bin convert:imagemagick cjpeg:libjpeg-turbo-progs \
  fc-match:fontconfig; do
  command -v "${tool%%:*}" >/dev/null || { echo "render.sh: needs ${tool#*:}" >&2; exit 1; }
done
# A missing font would quietly fall back to another and change the emblem's lettering.
for font in "DejaVu Serif:bold=DejaVuSerif-Bold.ttf" \
  "DejaVu Sans Condensed:bold=DejaVuSansCondensed-Bold.ttf"; do
  [[ $(fc-match -f '%{file}' "${font%%=*}") == */"${font#*=}" ]] ||
    { echo "render.sh: needs the font ${font#*=} (fonts-dejavu-core, fonts-dejavu-extra)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# jpeg <drawing> <width> <height> <cjpeg options...>: renders on white, writes the JPEG to stdout.
# Full-resolution colour (-sample 1x1) keeps the cartoon's red edges from bleeding.
jpeg() {
  rsvg-convert -w "$2" -h "$3" "$1" -o "$work/picture.png"
  convert "$work/picture.png" -background white -alpha remove -alpha off -type TrueColor ppm:- |
    cjpeg "${@:4}"
}
jpeg devil.svg 125 133 -quality 92 -sample 1x1 -optimize >devil.jpg
jpeg portrait.svg 91 117 -quality 90 -sample 1x1 -optimize >portrait.jpg
jpeg credits.svg 150 145 -quality 90 -progressive -optimize >credits.jpg

# The icon keeps the drawing's coverage as its alpha, and every pixel gets the one colour,
# so the soft edges blend into whatever lies behind without a dark or light fringe.
rsvg-convert -w 32 -h 32 icon.svg -o "$work/icon.png"
convert "$work/icon.png" -alpha extract "$work/alpha.png"
convert -size 32x32 'xc:rgb(191,255,0)' "$work/alpha.png" -alpha off -compose CopyOpacity \
  -composite -strip -define png:exclude-chunks=date,time PNG32:icon.png
convert icon.png -define icon:auto-resize=32 icon.ico

ls -l devil.jpg portrait.jpg credits.jpg icon.png icon.ico
