# Sourced by Rigup's end-to-end scripts: a throw-away HOME with every XDG
# folder, registry store and temporary folder inside $sandbox, removed (with
# whatever still runs from it) when the script ends; unattended runs, and a
# restart command that restarts nothing.
#
#   . rigup_sandbox.sh NAME    (the sandbox folder is named rigup-NAME.XXXXXX)

sandbox=$(mktemp -d "${TMPDIR:-/tmp}/rigup-$1.XXXXXX")
cleanup() {
    # Whatever is still running from inside the sandbox was started here.
    for exe in /proc/[0-9]*/exe; do
        target=$(readlink "$exe" 2>/dev/null) || continue
        case $target in "$sandbox"/*)
            pid=${exe#/proc/}; kill "${pid%/exe}" 2>/dev/null || true ;;
        esac
    done
    rm -rf "$sandbox"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

export HOME=$sandbox/home
export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config
export XDG_STATE_HOME=$HOME/.local/state XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$sandbox/runtime
install -d -m 700 "$XDG_RUNTIME_DIR"
export RIGUP_REGISTRY=$sandbox/registry TMPDIR=$sandbox/tmp
export RIGUP_REBOOT_COMMAND=true RIGUP_UNATTENDED=1
export LANG=C.UTF-8
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY
