#!/usr/bin/env bash
# Renders the game's pictures and icon from their drawings (*.svg) and encodes them as the
# program carries them. The results are committed, so building the game never needs this.
#
#   render.sh [DIRECTORY]   writes into DIRECTORY, or beside this script
#
#   devil.jpg     125 x 133  baseline JPEG     the prologue's devil
#   portrait.jpg   91 x 117  baseline JPEG     the hub's guide
#   credits.jpg   150 x 145  progressive JPEG  the credits emblem
#   *@2x.jpg, *@3x.jpg       the same, drawn anew at two and three times the size, for dense
#                            screens (devil 250 x 266 and 375 x 399, portrait 182 x 234 and
#                            273 x 351, emblem 300 x 290 and 450 x 435)
#   icon.png       32 x 32   RGBA PNG          the window and desktop icon
#   icon-N.png     N x N     RGBA PNG          the same at 16, 24, 48, 64, 128 and 256, and at
#                                              192 and 512 for the web version's manifest
#   icon.ico       32 x 32   one 32-bit image  the icon for the Windows resource script
#   icon-maskable-512.png    RGB PNG           the web version's icon for a phone's home
#                  512 x 512                   screen: on the page's desk colour, inside the
#                                              central circle (80 %) that the phone's mask keeps
#   icon-apple-180.png       RGB PNG           the same for a home screen in Safari
#                  180 x 180
#
# Debian packages: librsvg2-bin imagemagick libjpeg-turbo-progs fonts-dejavu-core
# fonts-dejavu-extra.
set -euo pipefail
cd "$(dirname "$0")"
out=${1:-.}
mkdir -p "$out"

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
# pictures <name> <width> <height> <cjpeg options...>: the picture at its size, then at two and
# three times it, each rendered from the drawing rather than enlarged.
pictures() {
  jpeg "$1.svg" "$2" "$3" "${@:4}" >"$out/$1.jpg"
  for scale in 2 3; do
    jpeg "$1.svg" $(($2 * scale)) $(($3 * scale)) "${@:4}" >"$out/$1@${scale}x.jpg"
  done
}
pictures devil 125 133 -quality 92 -sample 1x1 -optimize
pictures portrait 91 117 -quality 90 -sample 1x1 -optimize
pictures credits 150 145 -quality 90 -progressive -optimize

# icon <size> <file>: the icon keeps the drawing's coverage as its alpha, and every pixel gets
# the one colour, so the soft edges blend into whatever lies behind without a dark or light
# fringe.
icon() {
  rsvg-convert -w "$1" -h "$1" icon.svg -o "$work/icon.png"
  convert "$work/icon.png" -alpha extract "$work/alpha.png"
  convert -size "$1x$1" 'xc:rgb(191,255,0)' "$work/alpha.png" -alpha off -compose CopyOpacity \
    -composite -strip -define png:exclude-chunks=date,time "PNG32:$2"
}
icon 32 "$out/icon.png"
for size in 16 24 48 64 128 192 256 512; do
  icon "$size" "$out/icon-$size.png"
done
convert "$out/icon.png" -define icon:auto-resize=32 "$out/icon.ico"

# tile <size> <icon size> <file>: the icon centred on the desk's colour (toolkit.css, --desktop),
# opaque, for a phone that cuts it to its own shape. The icon sizes are whole pixels per unit
# of the drawing's grid (11 and 4), so its stems stay sharp.
tile() {
  icon "$2" "$work/tile-icon.png"
  convert -size "$1x$1" 'xc:#3a6ea5' "$work/tile-icon.png" -gravity center -composite -strip \
    -define png:exclude-chunks=date,time "PNG24:$3"
}
tile 512 352 "$out/icon-maskable-512.png"
tile 180 128 "$out/icon-apple-180.png"

ls -l "$out"/*.jpg "$out"/icon*.png "$out/icon.ico"
