#!/bin/bash
# Zolt's background command end to end under Xvfb: "背景を開く", the picture
# panel on a folder of pictures, "新ｻﾑﾈｲﾙ", the preview from the thumbnail
# window, and a picture double-clicked there becomes the background.
# Screenshots of each window go to SHOT_DIR.
#
#   background_dialog_e2e.sh ZOLT_BINARY SHOT_DIR
set -euo pipefail

zolt=${1:?zolt binary}
here=$(cd "$(dirname "$0")" && pwd)
with_xvfb=$here/with_xvfb.sh
export WINDOW_NAMED=$here/window_named.sh
shots=${2:?screenshot folder}
mkdir -p "$shots"
shots=$(cd "$shots" && pwd)
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/zolt-bg-e2e.XXXXXX")
trap 'rm -rf "$sandbox"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export HOME=$sandbox/home XDG_CACHE_HOME=$sandbox/home/.cache XDG_RUNTIME_DIR=$sandbox/run
export LANG=C.UTF-8
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
mkdir -p "$HOME" "$sandbox/pics" && install -d -m 700 "$XDG_RUNTIME_DIR"

# Twelve pictures of 160 x 120; p02 alone is blue with a yellow square.
for i in $(seq 0 11); do
    colour=$(printf "#%02x%02x%02x" $((i * 20)) $((200 - i * 15)) $((i * 10 + 40)))
    convert -size 160x120 "xc:$colour" -fill white -draw "circle 80,60 80,20" "$sandbox/pics/p$(printf %02d "$i").jpg"
done
convert -size 160x120 xc:blue -fill yellow -draw "rectangle 20,20 140,100" "$sandbox/pics/p02.jpg"

cat > "$sandbox/play.sh" <<'INNER'
#!/bin/bash
# Under Xvfb: plays the user; every step is checked by a window or a pixel.
set -u
zolt=$1 pics=$2 shots=$3
fail() { echo "FAIL: $*" >&2; kill "$pid" 2>/dev/null; exit 1; }
pixel() { import -window root "$1" && convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
# Waits up to ten seconds for the screen to show yellow at (x, y).
yellow_at() {
    for _ in $(seq 20); do
        c=$(pixel "$1" "$2" "$3")
        [ "$c" = yellow ] || [ "$c" = "srgb(255,255,0)" ] && return 0
        sleep 0.5
    done
    return 1
}
geometry() { xdotool getwindowgeometry --shell "$1"; }
window_named() { "$WINDOW_NAMED" "$@"; }

"$zolt" & pid=$!
main=$(window_named Quillwork 20)
[ -n "$main" ] || fail "no Quillwork window"
sleep 1
xdotool key alt; sleep 0.3; xdotool key Return Down Down Return
dialog=$(window_named '^開く$' 10)
[ -n "$dialog" ] || fail "the background command opened no dialog"
xdotool type --delay 20 "$pics/"; xdotool key Return; sleep 1
eval "$(geometry "$dialog")"; echo "dialog at $X,$Y ${WIDTH}x$HEIGHT"
# The third row of the list is p02.jpg.
# The first click may only close the name box's completion list.
xdotool mousemove $((X + 154)) $((Y + 107)) click 1; sleep 0.5; xdotool click 1; sleep 1
yellow_at "$shots/dialog_panel.png" $((X + WIDTH - 139)) $((Y + 100)) || fail "the panel shows no preview of p02 ($c)"

# "新ｻﾑﾈｲﾙ" at the panel's bottom left.
xdotool mousemove $((X + WIDTH - 139)) $((Y + HEIGHT - 28)) click 1
form=$(window_named '一覧表示' 20)
[ -n "$form" ] || fail "no thumbnail window"
sleep 1
# p02 is the third thumbnail: 90 x 67 at (252, 30) on the page, below the 30-pixel toolbar.
xdotool mousemove 297 94 click 1; sleep 0.5
import -window root "$shots/thumbnail_window.png"
xdotool key ctrl+p
preview=$(window_named 'プレビュー' 10)
[ -n "$preview" ] || fail "no preview window"
sleep 1
import -window root "$shots/preview.png"
xdotool key Escape; sleep 0.5
xdotool mousemove 297 94 click --repeat 2 --delay 80 1; sleep 1.5
eval "$(geometry "$main")"
yellow_at "$shots/background.png" $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) || fail "the background is not p02 ($c)"
kill "$pid"; wait "$pid" 2>/dev/null
exit 0
INNER
chmod +x "$sandbox/play.sh"
"$with_xvfb" "$sandbox/play.sh" "$zolt" "$sandbox/pics" "$shots" ||
    fail "the background dialog run"
[ -f "$sandbox/pics/ImgList.001" ] || fail "no page file beside the pictures"
[ -f "$sandbox/pics/SamNaile.ini" ] || fail "no definition file beside the pictures"
echo "passed; screenshots in $shots"
