#!/bin/bash
# Thumbnail page benchmark: one page of 100 photo-sized JPEGs (4000 x 3000,
# quality 90, 4:2:0) in both zoom modes, beside vipsthumbnail on the same
# files as one process and as two in parallel, and beside plain full-size
# decoding. Every figure is the best of REPEAT runs taken in one go, since
# the machine is shared; files are read warm from the page cache by all.
# Wall time is what the goals are about; CPU time (user + system) is shown
# beside it because on a busy shared machine wall time mostly measures the
# other users.
#
#   bench/thumbs/run.sh [BUILD_DIR]
#   env: THUMBS_DIR (pictures, default $TMPDIR/zolt-thumbs-bench), REPEAT (5),
#        ZOLT_SIM (the zolt-sim to time, default the one in BUILD_DIR)
#
# Goals: ReSampling page <= two parallel vipsthumbnail processes;
#        BiLinear page <= 1.3 x full-size decoding.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build/default}
bench=$build/bench/zolt_thumbs_bench
sim=${ZOLT_SIM:-$build/app/zolt-sim/zolt-sim}
dir=${THUMBS_DIR:-${TMPDIR:-/tmp}/zolt-thumbs-bench}
repeat=${REPEAT:-5}
export QT_QPA_PLATFORM=offscreen

[ -x "$bench" ] || { echo "build zolt_thumbs_bench first" >&2; exit 1; }

if ! command -v vipsthumbnail >/dev/null 2>&1; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    echo "installing libvips-tools" >&2
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends libvips-tools >/dev/null
fi

mkdir -p "$dir/pictures"
if [ "$(ls "$dir/pictures" | grep -c '\.jpg$')" -lt 100 ]; then
    echo "making 100 pictures in $dir/pictures" >&2
    "$bench" make "$dir/pictures" 100
fi
pics="$dir/pictures"
out="$dir/vips-out"

vips_one() {
    rm -rf "$out"; mkdir -p "$out"
    vipsthumbnail -s 90 -o "$out/%s.jpg" "$pics"/*.jpg
}
vips_two() {
    rm -rf "$out"; mkdir -p "$out"
    local files=("$pics"/*.jpg) half p1 p2
    half=$(( ${#files[@]} / 2 ))
    vipsthumbnail -s 90 -o "$out/%s.jpg" "${files[@]:0:half}" &
    p1=$!
    vipsthumbnail -s 90 -o "$out/%s.jpg" "${files[@]:half}" &
    p2=$!
    wait $p1; wait $p2
}
sim_page() {
    "$sim" pages "$pics" --count 100 --size 90 --zoom "$1" --max-pages 1 >/dev/null
}

page() { "$bench" page "$pics" "$@"; }
decode() { "$bench" decode "$pics" "$@"; }

# Runs a command; keeps the smallest wall and CPU time (ms) under its name.
measure() {
    local name=$1 t wall cpu
    shift
    TIMEFORMAT='%R %U %S'
    t=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
    wall=$(awk -v r="${t%% *}" 'BEGIN { printf "%d", r * 1000 }')
    cpu=$(echo "$t" | awk '{ printf "%d", ($2 + $3) * 1000 }')
    best "wall_$name" "$wall"
    best "cpu_$name" "$cpu"
}
best() { # name value: keeps the smallest value per name
    local cur
    eval "cur=\${best_$1:-}"
    if [ -z "$cur" ] || [ "$2" -lt "$cur" ]; then eval "best_$1=$2"; fi
}

have_sim=0
if [ -x "$sim" ] && sim_page resampling 2>/dev/null; then
    have_sim=1
fi

i=0
while [ $i -lt "$repeat" ]; do
    measure vips1 vips_one
    measure vips2 vips_two
    measure resampling page resampling
    measure bilinear page bilinear
    measure decode decode
    measure resampling1 page resampling 1
    measure bilinear1 page bilinear 1
    measure decode1 decode 1
    if [ $have_sim -eq 1 ]; then
        measure simresampling sim_page resampling
        measure simbilinear sim_page bilinear
    fi
    i=$(( i + 1 ))
done

ratio() { awk -v a="$(eval echo "\$best_$1")" -v b="$(eval echo "\$best_$2")" 'BEGIN { printf "%.2f", a / b }'; }

line() { printf '  %-36s %7s %7s\n' "$1" "$(eval echo "\${best_wall_$2:-}")" "$(eval echo "\${best_cpu_$2:-}")"; }

echo "100 JPEGs 4000x3000 q90 4:2:0, size 90, best of $repeat, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '  %-36s %7s %7s\n' "(ms)" wall cpu
line "vipsthumbnail, one process" vips1
line "vipsthumbnail, two in parallel" vips2
line "full-size decode, one thread" decode1
line "full-size decode, one per core" decode
line "page ReSampling, one thread" resampling1
line "page ReSampling, one per core" resampling
line "page BiLinear, one thread" bilinear1
line "page BiLinear, one per core" bilinear
if [ $have_sim -eq 1 ]; then
    line "zolt-sim pages resampling" simresampling
    line "zolt-sim pages bilinear" simbilinear
else
    echo "  zolt-sim pages                       (not available)"
fi
echo "ratios                                    wall     cpu"
ratios() { printf '  %-36s %7s %7s   %s\n' "$1" "$(ratio "wall_$2" "wall_$3")" "$(ratio "cpu_$2" "cpu_$3")" "${4:-}"; }
ratios "ReSampling page / two vipsthumbnail" resampling vips2 "goal <= 1"
ratios "ReSampling page / one vipsthumbnail" resampling vips1
ratios "BiLinear page / full-size decode" bilinear decode "goal <= 1.3"
ratios "same, one thread each" bilinear1 decode1
if [ $have_sim -eq 1 ]; then
    ratios "zolt-sim resampling / two vips" simresampling vips2 "goal <= 1"
    ratios "zolt-sim bilinear / full decode" simbilinear decode "goal <= 1.3"
fi
