#!/usr/bin/env bash
# The mcsinfo part of `make bench`: mcsinfo timed side by side with the
# general tool that reports the ranges of an image (srec_info IMAGE -Intel)
# and with `cat IMAGE > /dev/null`, on the PROM images of 16 MiB and 128 MiB
# of data that bench/run.sh generates (made here when they are missing), with
# the peak resident memory of each. Then mcsinfo on images of many separate
# ranges (a 16-byte record at every other 16 bytes) whose 64 KiB windows come
# in address order, reversed and shuffled: 256 windows (524,288 ranges) and
# 2048 windows (4,194,304 ranges); and whose records themselves come in
# those orders: 100,000 and 1,600,000 ranges; times and peak memory.
# Appends its sections to the results file.
#   bench/mcsinfo.sh BUILD_DIR   (BENCH_RUNS=N, default 5; BENCH_RESULTS=FILE,
#                                 default bench/RESULTS.md; BENCH_PART=layouts:
#                                 the second section alone)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build-bench}" && pwd)
runs=${BENCH_RUNS:-5}
results=${BENCH_RESULTS:-$here/RESULTS.md}
work=$here/work
mcsinfo=$build/mcsinfo/mcsinfo

for tool in c++ hyperfine srec_info python3 /usr/bin/time; do
    command -v "$tool" >/dev/null 2>&1 || { echo "bench: $tool is missing" >&2; exit 1; }
done
[[ -x $mcsinfo ]] || { echo "bench: $mcsinfo is not built" >&2; exit 1; }

mkdir -p "$work/in" "$work/json"
cd "$work"
[[ -x gen && gen -nt "$here/gen.cpp" ]] || c++ -O2 -std=c++17 -o gen "$here/gen.cpp"
layouts="in reversed shuffled"

# mcsinfo alone on the layouts of many ranges: a hyperfine run per image
# size with the three orders side by side, peak RSS from GNU time. The
# report of a layout holds the same ranges whatever the order: its lines
# "Data: ..." and the ranges under it are checked against those of the
# ascending layout. A size is "sparse:WINDOWS" (64 KiB windows of a 16-byte
# record at every other 16 bytes, the windows in the order) or
# "gapped:RANGES" (as many 16-byte records, one at every other 16 bytes,
# the records themselves in the order).
layout_sizes="sparse:256 sparse:2048 gapped:100000 gapped:1600000"
layout_section() {
    local size kind n order img
    declare -A lmed lrss
    for size in $layout_sizes; do
        kind=${size%%:*} n=${size#*:}
        local cmds=()
        for order in $layouts; do
            img=in/$kind$n-$order.mcs
            [[ -f $img ]] || ./gen "$kind" "$n" "$order" "$img"
            /usr/bin/time -f '%M' -o "json/$kind$n-$order.rss" "$mcsinfo" "$img" >"json/$kind$n-$order.txt"
            lrss[$size$order]=$(tail -n 1 "json/$kind$n-$order.rss")
            if [[ $order != in ]] && ! cmp -s <(sed -n '/^Data:/,/^Highest/p' "json/$kind$n-in.txt") \
                <(sed -n '/^Data:/,/^Highest/p' "json/$kind$n-$order.txt"); then
                echo "bench: mcsinfo reports $kind$n-$order otherwise than $kind$n-in" >&2
                exit 1
            fi
            cmds+=(-n "$order" "$mcsinfo $img")
        done
        hyperfine --style basic --runs "$runs" --warmup 1 --export-json "json/$kind$n.json" "${cmds[@]}" >&2
        local i=0
        for order in $layouts; do
            lmed[$size$order]=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["median"])' \
                "json/$kind$n.json" "$i")
            i=$((i + 1))
        done
    done
    echo
    echo "## mcsinfo on images of many ranges"
    echo
    echo "bench/mcsinfo.sh: \`mcsinfo IMAGE\` on images of a 16-byte record at every other 16 bytes: 64 KiB windows"
    echo "of 2048 such records (bench/gen.cpp \`sparse\`) in address order, the windows reversed, and the windows"
    echo "shuffled; and the records one by one (\`gapped\`, an extended linear address record wherever the segment"
    echo "changes) in address order, reversed and shuffled. Each size one hyperfine run, medians of $runs runs after a"
    echo "warm-up, output to /dev/null; peak RSS from GNU time. Targets: any order within 2x the time in address"
    echo "order; under 64 MiB for 4 million ranges."
    echo
    echo "| Image | Order | mcsinfo (ms) | Time / in order | Peak RSS (MiB) |"
    echo "|---|---|---|---|---|"
    for size in $layout_sizes; do
        local bytes what ranges
        kind=${size%%:*} n=${size#*:}
        if [[ $kind == sparse ]]; then
            ranges=$((n * 2048)) what="$n windows, $((n * 2048)) ranges"
        else
            ranges=$n what="$n records"
        fi
        bytes=$(stat -c %s "in/$kind$n-in.mcs")
        for order in $layouts; do
            local rel
            rel=$(ratio "${lmed[$size$order]}" "${lmed[${size}in]}")
            echo "| $what, $((bytes / 1000000)) MB | $order | $(ms "${lmed[$size$order]}")" \
                "| ${rel}x ($(verdict "$rel" le 2)) | $(mib "${lrss[$size$order]}")$( ((ranges >= 4000000)) && echo " ($(verdict "$(mib "${lrss[$size$order]}")" le 64))") |"
        done
    done
}

ms() { python3 -c 'import sys; print("%.0f" % (float(sys.argv[1]) * 1000))' "$1"; }
ratio() { python3 -c 'import sys; print("%.1f" % (float(sys.argv[1]) / float(sys.argv[2])))' "$1" "$2"; }
mib() { python3 -c 'import sys; print("%.1f" % (int(sys.argv[1]) / 1024))' "$1"; }
verdict() { python3 -c 'import sys; v, op, l = float(sys.argv[1]), sys.argv[2], float(sys.argv[3]); print("met" if (v >= l if op == "ge" else v <= l) else "not met")' "$@"; }

if [[ ${BENCH_PART:-} == layouts ]]; then
    section=$(layout_section)
    echo "$section" >>"$results"
    echo "== appended to $results:"
    echo "$section"
    exit 0
fi

for size in 16 128; do
    [[ -f in/image$size.mcs ]] || ./gen image $size in/image$size.mcs
done

declare -A median rss
rss_of() { # key command
    /usr/bin/time -f '%M' -o "json/$1.rss" sh -c "$2" >/dev/null 2>&1 || true
    rss[$1]=$(tail -n 1 "json/$1.rss")
}
for size in 16 128; do
    img=in/image$size.mcs
    "$mcsinfo" "$img" >/dev/null  # sound image: status 0
    rss_of "mcsinfo$size" "$mcsinfo $img"
    rss_of "srec_info$size" "srec_info $img -Intel"
    hyperfine --style basic --runs "$runs" --warmup 1 --export-json "json/mcsinfo$size.json" \
        -n mcsinfo "$mcsinfo $img" -n srec_info "srec_info $img -Intel" -n cat "cat $img > /dev/null"
    i=0
    for k in mcsinfo srec_info cat; do
        median[$k$size]=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["median"])' \
            "json/mcsinfo$size.json" "$i")
        i=$((i + 1))
    done
done

section=$(
    echo
    echo "## mcsinfo"
    echo
    echo "bench/mcsinfo.sh: \`mcsinfo IMAGE\` (the summary, with the sync word search), \`srec_info IMAGE -Intel\`"
    echo "and \`cat IMAGE > /dev/null\` side by side in one hyperfine run, medians of $runs runs after a warm-up;"
    echo "peak RSS from GNU time. Targets: 20x faster than srec_info or more, 3x cat or less, under 16 MiB."
    echo
    echo "| Image | mcsinfo (ms) | srec_info (ms) | Faster than srec_info | cat (ms) | mcsinfo / cat | mcsinfo peak RSS (MiB) | srec_info peak RSS (MiB) |"
    echo "|---|---|---|---|---|---|---|---|"
    for size in 16 128; do
        fast=$(ratio "${median[srec_info$size]}" "${median[mcsinfo$size]}")
        floor=$(ratio "${median[mcsinfo$size]}" "${median[cat$size]}")
        echo "| $size MiB | $(ms "${median[mcsinfo$size]}") | $(ms "${median[srec_info$size]}") | ${fast}x ($(verdict "$fast" ge 20))" \
            "| $(ms "${median[cat$size]}") | ${floor}x ($(verdict "$floor" le 3)) | $(mib "${rss[mcsinfo$size]}") | $(mib "${rss[srec_info$size]}") |"
    done
    layout_section
)
echo "$section" >>"$results"
echo "== appended to $results:"
echo "$section"
