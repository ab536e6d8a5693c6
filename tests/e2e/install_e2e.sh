#!/bin/bash
# Installs the release folder with Rigup, starts the installed Zolt from its
# desktop entry under Xvfb and takes a screenshot, then uninstalls through
# the uninstall entry ("/r", which starts "/x") and checks that nothing is
# left. Everything happens in a throw-away HOME.
#
#   install_e2e.sh RELEASE_DIR SCREENSHOT.png
set -euo pipefail

[ -x "${1:?release folder}/rigup" ] || { echo "no release folder at $1: build the target 'release'" >&2; exit 1; }
release=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
with_xvfb=$here/with_xvfb.sh
export WINDOW_NAMED=$here/window_named.sh
shot=${2:?screenshot path}
mkdir -p "$(dirname "$shot")"
shot=$(cd "$(dirname "$shot")" && pwd)/$(basename "$shot")

. "$(dirname "$0")/rigup_sandbox.sh" e2e
mkdir -p "$HOME" "$TMPDIR"

install_dir=$HOME/.local/opt/Quillwork
desktop_entry=$HOME/Desktop/Zolt.desktop
menu_entry=$XDG_DATA_HOME/applications/Quillwork/Zolt.desktop
entry_key=$RIGUP_REGISTRY/HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/Quillwork

step "install from $release"
status=0; "$release/rigup" || status=$?
[ "$status" = 1 ] || fail "rigup ended with $status, not 1 (Finish)"
for f in rigup rigup.ini zolt zolt-sim Default.jpg Zolt.hlp Samples/pendulum.qdf Samples/tumbler.qdf; do
    cmp -s "$release/$f" "$install_dir/$f" || fail "$f not installed"
done
[ -x "$install_dir/zolt" ] || fail "installed zolt is not executable"
for e in "$desktop_entry" "$menu_entry"; do
    [ -f "$e" ] || fail "no desktop entry $e"
    desktop-file-validate "$e" || fail "invalid desktop entry $e"
done
[ -d "$entry_key" ] || fail "no uninstall entry"
"$install_dir/zolt-sim" info "$install_dir/Samples/tumbler.qdf" > /dev/null || fail "sample unreadable"

step "start Zolt from $desktop_entry"
exec_line=$(sed -n 's/^Exec=//p' "$desktop_entry")
work_dir=$(sed -n 's/^Path=//p' "$desktop_entry")
eval "set -- $exec_line"
[ "$1" = "$install_dir/zolt" ] || fail "the desktop entry runs $1"
[ "$work_dir" = "$install_dir" ] || fail "the desktop entry works in $work_dir"
cat > "$sandbox/shoot.sh" <<'INNER'
#!/bin/bash
# Under Xvfb: start the program, wait for its window, photograph the screen.
set -u
shot=$1; shift
"$@" & pid=$!
window=$("$WINDOW_NAMED" Quillwork 20)
found=1
[ -n "$window" ] && found=0 && echo "window: $(xdotool getwindowname "$window")"
sleep 1  # let the first frames be painted
[ $found = 0 ] && import -window root "$shot"
alive=0; kill -0 $pid 2>/dev/null && alive=1
kill $pid 2>/dev/null; wait $pid 2>/dev/null
[ $found = 0 ] && [ $alive = 1 ]
INNER
chmod +x "$sandbox/shoot.sh"
rm -f "$shot"
(cd "$work_dir" && unset RIGUP_UNATTENDED &&
    "$with_xvfb" "$sandbox/shoot.sh" "$shot" "$@") ||
    fail "no Quillwork window from the installed zolt"
[ -s "$shot" ] || fail "no screenshot"
echo "screenshot: $shot"

step "uninstall through the uninstall entry"
uninstall=$(sed -n 's/^UninstallString=//p' "$entry_key/%values")
eval "set -- $uninstall"
[ "$1" = "$install_dir/rigup" ] && [ "$2" = "/r" ] || fail "uninstall string: $uninstall"
status=0; "$@" || status=$?
[ "$status" = 1 ] || fail "rigup /r ended with $status, not 1"
# Unattended, "/r" returns once its "/x" has finished: nothing to wait for.
[ ! -e "$install_dir" ] || fail "install folder left: $(find "$install_dir")"
[ ! -e "$desktop_entry" ] || fail "desktop entry left"
[ ! -e "$menu_entry" ] || fail "menu entry left"
[ ! -e "$XDG_DATA_HOME/applications/Quillwork" ] || fail "menu group left"
[ ! -e "$entry_key" ] || fail "uninstall entry left"
[ -z "$(ls -A "$TMPDIR")" ] || fail "left in the temporary folder: $(ls -A "$TMPDIR")"
[ ! -e "$XDG_STATE_HOME/rigup/WININIT.INI" ] || fail "restart-time lines written that nothing carries out"
# The sandbox's HOME started empty: every folder the install made has gone again.
[ -z "$(find "$HOME" -mindepth 1)" ] || fail "left in HOME: $(find "$HOME" -mindepth 1)"
[ -z "$(find "$RIGUP_REGISTRY" -mindepth 1)" ] || fail "left in the registry: $(find "$RIGUP_REGISTRY" -mindepth 1)"
step "passed"
