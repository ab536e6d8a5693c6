#!/bin/bash
# Runs a command on a private Xvfb of 1024 x 768 and returns its status.
#
#   with_xvfb.sh COMMAND [ARG...]
#
# Not "xvfb-run -a": it guesses a free display from the lock files in /tmp and
# leaves its server dying in the background, so a server of the test before
# can still unlink the socket of the next one ("could not connect to display").
# Here the server picks its own display (-displayfd), the client gets a
# cookie, and the server is gone before this script returns.
set -u
work=$(mktemp -d "${TMPDIR:-/tmp}/xvfb.XXXXXX") || exit 1
server=
finish() {
    if [ -n "$server" ]; then kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; fi
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 143' TERM INT

cookie=$(mcookie)
export XAUTHORITY=$work/auth
# The server reads every cookie in the file whatever its display number.
xauth -q -f "$XAUTHORITY" add :0 . "$cookie" || exit 1
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -auth "$XAUTHORITY" \
    3>"$work/display" 2>"$work/log" &
server=$!
for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
done
number=$(tr -dc 0-9 < "$work/display")
if [ -z "$number" ]; then
    echo "Xvfb did not start:" >&2; cat "$work/log" >&2
    exit 1
fi
xauth -q -f "$XAUTHORITY" add ":$number" . "$cookie" || exit 1
DISPLAY=:$number "$@"
