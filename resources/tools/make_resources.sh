#!/bin/sh
# Regenerates the committed picture resources: the cursor bitmaps, the default
# background and the program icons. Run from anywhere; writes into resources/.
# Needs only awk and ImageMagick 6 (both installed by scripts/setup).
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
CONVERT=${CONVERT:-/usr/bin/convert}
# No time stamps or comments in the output, so a rerun gives the same bytes.
STRIP="-strip -define png:exclude-chunks=date,time"

# --- Cursor bitmaps ---------------------------------------------------------
# The arrow, one row per line, '#' = white arrow pixel; the tip is at (1, 1).
# csr1 is the arrow; csr2 is the arrow grown by one pixel in all eight
# directions (the outline), inverted: black = stamped, white = transparent.
arrow='
....................
.#..................
.##.................
.###................
.####...............
.#####..............
.######.............
.#######............
.########...........
.#########..........
.##########.........
.######.............
.###.##.............
.##..##.............
.#....##............
......##............
.......##...........
.......##...........
....................
....................
'
printf '%s' "$arrow" | awk -v out1="$here/bitmaps/csr1.pbm" -v out2="$here/bitmaps/csr2.pbm" '
    NF == 0 { next }
    { rows[n++] = $0 }
    END {
        if (n != 20) { print "arrow must have 20 rows" > "/dev/stderr"; exit 1 }
        for (y = 0; y < 20; y++) {
            if (length(rows[y]) != 20) { print "arrow row " y " must have 20 columns" > "/dev/stderr"; exit 1 }
            for (x = 0; x < 20; x++) on[x, y] = substr(rows[y], x + 1, 1) == "#"
        }
        # PBM: 1 = black, 0 = white.
        print "P1\n# csr1: cursor image, white arrow on black\n20 20" > out1
        print "P1\n# csr2: cursor mask, black under the arrow and its outline\n20 20" > out2
        for (y = 0; y < 20; y++) {
            l1 = ""; l2 = ""
            for (x = 0; x < 20; x++) {
                grown = 0
                for (dy = -1; dy <= 1; dy++) for (dx = -1; dx <= 1; dx++)
                    if (((x + dx), (y + dy)) in on && on[x + dx, y + dy]) grown = 1
                l1 = l1 (x ? " " : "") (on[x, y] ? "0" : "1")
                l2 = l2 (x ? " " : "") (grown ? "1" : "0")
            }
            print l1 > out1
            print l2 > out2
        }
    }'

# --- Default background -----------------------------------------------------
# A calm dark blue to teal gradient with a faint grid and two soft glows, dark
# enough that white, red and coloured bones stand out on it.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
W=1024 H=768
grid=""
x=32; while [ $x -lt $W ]; do grid="$grid line $x,0 $x,$H"; x=$((x + 32)); done
y=32; while [ $y -lt $H ]; do grid="$grid line 0,$y $W,$y"; y=$((y + 32)); done
"$CONVERT" -size ${H}x${W} gradient:'#0b1f3a-#0f4a56' -rotate 90 \
    \( -size ${W}x${H} xc:none -fill '#4fc7d440' -draw 'circle 760,210 760,520' -blur 0x90 \) -composite \
    \( -size ${W}x${H} xc:none -fill '#3b6fc030' -draw 'circle 210,600 210,860' -blur 0x80 \) -composite \
    \( -size ${W}x${H} xc:none -stroke '#ffffff0c' -strokewidth 1 -draw "$grid" \) -composite \
    -alpha off -colorspace sRGB -type TrueColor \
    -sampling-factor 2x2 -interlace none -quality 82 -strip "$here/Default.jpg"

# --- Program icons ----------------------------------------------------------
# zolt: a little figure of rods and joints on a teal tile.
# rigup: a box with a downward arrow on a blue tile.
icon() { # name size
    name=$1 s=$2
    if [ "$name" = zolt ]; then
        "$CONVERT" -size 256x256 xc:none \
            -fill '#0f4a56' -draw 'roundrectangle 8,8 247,247 44,44' \
            -stroke white -strokewidth 14 -fill none -draw 'line 128,58 128,140 line 128,140 84,206 line 128,140 176,200 line 128,86 76,122 line 128,86 186,108' \
            -stroke none -fill '#7fe3ee' -draw 'circle 128,58 128,74 circle 128,140 128,150 circle 128,86 128,96' \
            -fill white -draw 'circle 84,206 84,215 circle 176,200 176,209 circle 76,122 76,131 circle 186,108 186,117' \
            -resize ${s}x${s} $STRIP "PNG32:$here/icons/zolt-$s.png"
    else
        "$CONVERT" -size 256x256 xc:none \
            -fill '#1d3f7a' -draw 'roundrectangle 8,8 247,247 44,44' \
            -fill '#e9eef7' -draw 'polygon 52,132 128,172 204,132 204,206 128,232 52,206' \
            -fill '#b9c7de' -draw 'polygon 128,172 204,132 204,206 128,232' \
            -fill '#ffb443' -draw 'rectangle 110,36 146,104 polygon 84,100 172,100 128,150' \
            -resize ${s}x${s} $STRIP "PNG32:$here/icons/rigup-$s.png"
    fi
}
# Zolt also in the sizes of the desktop's icon theme (menus, file managers).
for s in 16 32 48 64 128 256; do icon zolt $s; done
for s in 64 256; do icon rigup $s; done
