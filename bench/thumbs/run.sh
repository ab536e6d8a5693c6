#!/bin/sh
# Thumbnail page benchmark: one page of 100 photo-sized JPEGs (4000 x 3000,
# quality 90, 4:2:0) in both zoom modes, beside vipsthumbnail on the same
# files as one process and as two in parallel, and beside plain full-size
# decoding. Every figure is the best of REPEAT runs taken in one go, since
# the machine is shared; files are read warm from the page cache by all.
#
#   bench/thumbs/run.sh [BUILD_DIR]
#   env: THUMBS_DIR (pictures, default $TMPDIR/zolt-thumbs-bench), REPEAT (5)
#
# Goals: ReSampling page <= two parallel vipsthumbnail processes;
#        BiLinear page <= 1.3 x full-size decoding.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build/default}
bench=$build/bench/zolt_thumbs_bench
sim=$build/app/zolt-sim/zolt-sim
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

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

vips_one() {
    rm -rf "$out"; mkdir -p "$out"
    vipsthumbnail -s 90 -o "$out/%s.jpg" "$pics"/*.jpg
}
vips_two() {
    rm -rf "$out"; mkdir -p "$out"
    set -- "$pics"/*.jpg
    half=$(( $# / 2 ))
    first=$(echo "$@" | tr ' ' '\n' | head -n "$half")
    second=$(echo "$@" | tr ' ' '\n' | tail -n +"$(( half + 1 ))")
    # shellcheck disable=SC2086
    vipsthumbnail -s 90 -o "$out/%s.jpg" $first &
    p1=$!
    # shellcheck disable=SC2086
    vipsthumbnail -s 90 -o "$out/%s.jpg" $second &
    p2=$!
    wait $p1; wait $p2
}
sim_page() {
    "$sim" pages "$pics" --count 100 --size 90 --zoom "$1" --max-pages 1 >/dev/null
}

# Wall time of a shell command, in ms.
timed() {
    t0=$(now_ms); "$@" >/dev/null; t1=$(now_ms); echo $(( t1 - t0 ))
}
best() { # name value: keeps the smallest value per name
    eval "cur=\${best_$1:-}"
    if [ -z "$cur" ] || [ "$2" -lt "$cur" ]; then eval "best_$1=$2"; fi
}

have_sim=0
if [ -x "$sim" ] && sim_page resampling 2>/dev/null; then
    have_sim=1
fi

i=0
while [ $i -lt "$repeat" ]; do
    best vips1 "$(timed vips_one)"
    best vips2 "$(timed vips_two)"
    best resampling "$(printf '%.0f' "$("$bench" page "$pics" resampling)")"
    best bilinear "$(printf '%.0f' "$("$bench" page "$pics" bilinear)")"
    best decode "$(printf '%.0f' "$("$bench" decode "$pics")")"
    best resampling1 "$(printf '%.0f' "$("$bench" page "$pics" resampling 1)")"
    best bilinear1 "$(printf '%.0f' "$("$bench" page "$pics" bilinear 1)")"
    best decode1 "$(printf '%.0f' "$("$bench" decode "$pics" 1)")"
    if [ $have_sim -eq 1 ]; then
        best simresampling "$(timed sim_page resampling)"
        best simbilinear "$(timed sim_page bilinear)"
    fi
    i=$(( i + 1 ))
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

cores=$(nproc)
echo "100 JPEGs 4000x3000 q90 4:2:0, size 90, best of $repeat, $cores cores (ms)"
echo "  vipsthumbnail, one process           $best_vips1"
echo "  vipsthumbnail, two in parallel       $best_vips2"
echo "  full-size decode, one thread         $best_decode1"
echo "  full-size decode, one per core       $best_decode"
echo "  page ReSampling, one thread          $best_resampling1"
echo "  page ReSampling, one per core        $best_resampling"
echo "  page BiLinear, one thread            $best_bilinear1"
echo "  page BiLinear, one per core          $best_bilinear"
if [ $have_sim -eq 1 ]; then
    echo "  zolt-sim pages resampling            $best_simresampling"
    echo "  zolt-sim pages bilinear              $best_simbilinear"
else
    echo "  zolt-sim pages                       (not available)"
fi
echo "ratios"
echo "  ReSampling page / two vipsthumbnail   $(ratio "$best_resampling" "$best_vips2")   goal <= 1"
echo "  ReSampling page / one vipsthumbnail   $(ratio "$best_resampling" "$best_vips1")"
echo "  BiLinear page / full-size decode      $(ratio "$best_bilinear" "$best_decode")   goal <= 1.3"
echo "  same, one thread each                 $(ratio "$best_bilinear1" "$best_decode1")"
if [ $have_sim -eq 1 ]; then
    echo "  zolt-sim resampling / two vips        $(ratio "$best_simresampling" "$best_vips2")   goal <= 1"
    echo "  zolt-sim bilinear / full-size decode  $(ratio "$best_simbilinear" "$best_decode")   goal <= 1.3"
fi
