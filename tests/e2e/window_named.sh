#!/bin/bash
# Prints the first visible window whose name matches NAME, waiting up to
# SECONDS for one; fails when none came.
#
#   window_named.sh NAME SECONDS
#
# Not "xdotool search --sync": a window that closes while xdotool scans the
# tree (a menu, a completion list) ends it with BadWindow, so a scan that
# fails is simply tried again.
set -u
for _ in $(seq $(($2 * 4))); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$w" ] && { echo "$w"; exit 0; }
    sleep 0.25
done
exit 1
