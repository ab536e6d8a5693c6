#!/bin/bash
# Rigup against careless setup files, ordinary links and other users, run
# unattended from a copy of the release folder in a throw-away HOME. The
# user's own files (the trap) must come through every case byte for byte.
#
#   hostile_e2e.sh RELEASE_DIR
set -euo pipefail

[ -x "${1:?release folder}/rigup" ] || { echo "no release folder at $1: build the target 'release'" >&2; exit 1; }
release=$(cd "$1" && pwd)

. "$(dirname "$0")/rigup_sandbox.sh" hostile
# A restart would leave this mark, which no case may make.
export RIGUP_REBOOT_COMMAND="touch $sandbox/rebooted"

install_dir=$HOME/.local/opt/Quillwork
entry_key=$RIGUP_REGISTRY/HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/Quillwork

# The trap: files of the user's, some named like installed ones, and a link
# into them from the folder Rigup uses by default.
fresh() {
    rm -rf "$HOME" "$TMPDIR" "$RIGUP_REGISTRY" "$sandbox/media" "$sandbox/rebooted"
    mkdir -p "$HOME/Documents/Samples" "$TMPDIR"
    echo "precious" > "$HOME/Documents/letter.txt"
    echo "the user's zolt" > "$HOME/Documents/zolt"
    echo "the user's sample" > "$HOME/Documents/Samples/tumbler.qdf"
    echo "the user's rigup.ini" > "$HOME/rigup.ini"
    ln -s "$HOME/Documents" "$HOME/Docs"
    cp -a "$release" "$sandbox/media"
    (cd "$HOME" && find . -path ./.local -prune -o -path ./.config -prune -o -path ./Desktop -prune -o \
        -type f -print0 | sort -z | xargs -0 sha256sum) > "$sandbox/trap.sum"
}
trap_whole() {
    (cd "$HOME" && sha256sum --quiet -c "$sandbox/trap.sum") || fail "$1: the user's files changed"
    [ "$(readlink "$HOME/Docs")" = "$HOME/Documents" ] || fail "$1: the link was touched"
}
run() {  # run EXPECTED_STATUS rigup-path args...
    local expected=$1; shift
    local status=0
    timeout 60 "$@" 2> "$sandbox/stderr" || status=$?
    [ "$status" = "$expected" ] || { cat "$sandbox/stderr" >&2; fail "$* ended with $status, not $expected"; }
}
set_value() {  # set_value NAME VALUE in the uninstall entry
    sed -i "s|^$1=.*|$1=$2|" "$entry_key/%values"
}

step "an install folder that is a link to the user's folder is occupied"
fresh
mkdir -p "$HOME/.local/opt"
ln -s "$HOME/Documents" "$install_dir"
run 0 "$sandbox/media/rigup"
grep -q "には、既に別のプログラムがインストール済です" "$sandbox/stderr" || fail "no occupied-folder warning"
trap_whole "link as install folder"
[ ! -e "$entry_key" ] || fail "an uninstall entry was written"

step "a Folder that climbs out of the programs folder is occupied"
fresh
sed -i 's|^Folder=.*|Folder=..\\..|' "$sandbox/media/rigup.ini"
run 0 "$sandbox/media/rigup"
grep -q "には、既に別のプログラムがインストール済です" "$sandbox/stderr" || fail "no occupied-folder warning"
trap_whole "Folder=..\\.."

step "a FIFO in the release folder is reported, not waited on"
fresh
mkfifo "$sandbox/media/pipe"
run 2 "$sandbox/media/rigup"
grep -q "pipe はコピーできませんでした" "$sandbox/stderr" || fail "the FIFO was not reported"
cmp -s "$sandbox/media/zolt" "$install_dir/zolt" || fail "the rest was not installed"
trap_whole "FIFO"

step "a tampered uninstall entry never removes the user's files"
for recorded in "$HOME/Documents/X/.." "$HOME/Docs/." "$HOME/Docs" "$HOME" "$HOME/.." "/" "$XDG_DATA_HOME"; do
    fresh
    run 1 "$sandbox/media/rigup"
    set_value InstallDir "$recorded"
    run 0 "$install_dir/rigup" /r
    grep -q "アンインストールすべきファイルがありません" "$sandbox/stderr" || fail "$recorded: not refused"
    trap_whole "InstallDir=$recorded"
    [ -z "$(ls -A "$TMPDIR")" ] || fail "$recorded: left in $TMPDIR: $(ls -A "$TMPDIR")"
done

step "names that climb out of their folder or root are refused"
fresh
cat >> "$sandbox/media/rigup.ini" <<'INI'
Registry=HKEY_CURRENT_USER\Software
Registry=HKEY_CURRENT_USER\Software\..\Keep
INI
sed -i 's|^\[Desktop\]|[Desktop]\nItem=..\\Documents\\letter,zolt|' "$sandbox/media/rigup.ini"
mkdir -p "$RIGUP_REGISTRY/HKEY_CURRENT_USER/Software/Keep"
echo "k=v" > "$RIGUP_REGISTRY/HKEY_CURRENT_USER/Software/Keep/%values"
run 2 "$sandbox/media/rigup"
grep -q "letter.lnk は作成できませんでした" "$sandbox/stderr" || fail "climbing shortcut not refused"
run 2 "$install_dir/rigup" /r
grep -q 'HKEY_CURRENT_USER\\Software は削除できませんでした' "$sandbox/stderr" || fail "root child not refused"
[ -f "$RIGUP_REGISTRY/HKEY_CURRENT_USER/Software/Keep/%values" ] || fail "a key outside was deleted"
[ ! -e "$install_dir" ] || fail "not uninstalled"
trap_whole "climbing names"

step "Shift-JIS names stay right"
fresh
# ソフト = 83 5C 83 74 83 67 and 表示 = 95 5C 8E A6 in Shift-JIS; both hold the byte of '\'.
soft=$'\x83\x5c\x83\x74\x83\x67' hyouji=$'\x95\x5c\x8e\xa6'
printf '[Program]\r\nTitle=%s\r\n[Install]\r\nFolder=%s\\%s\r\n[Startmenu]\r\nGroup=%s\r\nItem=%s,zolt\r\n[Desktop]\r\nItem=%s,zolt\r\n[Uninstall]\r\nRegistry=HKEY_CURRENT_USER\\Software\\%s\\%s\r\n' \
    "$soft" "$soft" "$hyouji" "$soft" "$hyouji" "$hyouji" "$soft" "$hyouji" > "$sandbox/media/rigup.ini"
mkdir -p "$RIGUP_REGISTRY/HKEY_CURRENT_USER/Software/ソフト/表示"
run 1 "$sandbox/media/rigup"
sjis_dir=$HOME/.local/opt/ソフト/表示
cmp -s "$sandbox/media/zolt" "$sjis_dir/zolt" || fail "not installed under its UTF-8 name"
for e in "$XDG_DATA_HOME/applications/ソフト/表示.desktop" "$HOME/Desktop/表示.desktop"; do
    [ -f "$e" ] || fail "no desktop entry $e"
    desktop-file-validate "$e" || fail "invalid desktop entry $e"
done
run 1 "$sjis_dir/rigup" /r
[ ! -e "$sjis_dir" ] || fail "not uninstalled"
[ ! -e "$RIGUP_REGISTRY/HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/ソフト" ] ||
    fail "uninstall entry left"
[ ! -e "$RIGUP_REGISTRY/HKEY_CURRENT_USER/Software/ソフト/表示" ] || fail "listed key left"
trap_whole "Shift-JIS"

step "a program planted in the temporary folder by another user is never run"
if [ "$(id -u)" != 0 ]; then
    echo "skipped: needs root to act as a second user (nobody)"
else
    fresh
    run 1 "$sandbox/media/rigup"
    chmod 755 "$sandbox" && chmod 1777 "$TMPDIR"
    planted='#!/bin/sh
touch "'$sandbox'/pwned"'
    for name in rigup rigup.ini; do
        setpriv --reuid=65534 --regid=65534 --clear-groups sh -c "printf '%s\n' '$planted' > '$TMPDIR/$name' && chmod 777 '$TMPDIR/$name'"
    done
    run 1 "$install_dir/rigup" /r
    [ ! -e "$sandbox/pwned" ] || fail "the planted program ran"
    [ ! -e "$install_dir" ] || fail "not uninstalled"
    [ "$(ls -A "$TMPDIR" | sort | tr '\n' ' ')" = "rigup rigup.ini " ] || fail "left in $TMPDIR: $(ls -A "$TMPDIR")"
    trap_whole "planted program"
fi

[ ! -e "$sandbox/rebooted" ] || fail "an unattended run asked for a restart"
step "passed"
