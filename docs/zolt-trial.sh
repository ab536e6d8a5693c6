#!/bin/bash
# Drives zolt like a new user under Xvfb: draws a three-bone figure, pins its
# top joint, sets a torque, runs, grabs a joint and stops, taking screenshots
# into /tmp. Needs a built tree (scripts/zolt or scripts/test).
ZOLT="$(cd "$(dirname "$0")/.." && pwd)/build/default/app/zolt/zolt"
export DISPLAY=:57
Xvfb :57 -screen 0 1280x960x24 >/dev/null 2>&1 &
XV=$!
sleep 1
"$ZOLT" >/tmp/zolt.log 2>&1 &
Z=$!
sleep 2
WID=$(xdotool search --name Quillwork | head -1)
echo "window $WID"; xdotool getwindowgeometry $WID
# client area origin: window at (160,120), menubar ~18px
ox=160; oy=138
c() { xdotool mousemove $((ox+$1)) $((oy+$2)); sleep 0.15; xdotool click ${3:-1}; sleep 0.2; }
m() { xdotool mousemove $((ox+$1)) $((oy+$2)); sleep 0.15; }
# bone 1: (300,150)-(300,300); bone 2: (300,300)-(200,420); bone 3: (300,300)-(420,420)
c 300 150; m 300 300; c 300 300
c 200 420; m 300 303; c 300 303
c 420 420; m 302 302; c 302 302
# pin the top joint: right press near end -> hinge popup, first item
c 300 150 3; sleep 0.3; xdotool key Down Return; sleep 0.3
# torque between bone 2 and 3: right click bodies then empty space
c 250 360 3; c 360 360 3; c 600 100 3; sleep 0.4
xdotool key Down; sleep 0.2; xdotool key Right; sleep 0.3
import -window root /tmp/trial_popup.png
xdotool key Down Down Down Down Return; sleep 0.3
m 700 500
import -window root /tmp/trial_edit.png
# run: menu 実行 -> 実行 (alt shortcuts none): click menubar
xdotool mousemove $((ox+112)) $((oy-9)) click 1; sleep 0.4; xdotool mousemove 300 149 click 1; sleep 1.5
# grab joint at (200,420) area and drag
xdotool mousemove $((ox+200)) $((oy+430)); sleep 0.2; xdotool mousedown 1; sleep 0.2
for i in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove $((ox+200+i*20)) $((oy+430-i*10)); sleep 0.1; done
import -window root /tmp/trial_run.png
xdotool mouseup 1; sleep 1
xdotool getwindowname $WID
xdotool mousemove $((ox+112)) $((oy-9)) click 1; sleep 0.4; xdotool mousemove 300 170 click 1; sleep 0.5
import -window root /tmp/trial_stop.png
xdotool getwindowname $WID
kill $Z; kill $XV
