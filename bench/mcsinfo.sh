#!/usr/bin/env bash
# The mcsinfo part of `make bench`: mcsinfo timed side by side with the
# general tool that reports the ranges of an image (srec_info IMAGE -Intel)
# and with `cat IMAGE > /dev/null`, on the PROM images of 16 MiB and 128 MiB
# of data that bench/run.sh generates (made here when they are missing), with
# the peak resident memory of each. Appends its section to the results file.
#   bench/mcsinfo.sh BUILD_DIR   (BENCH_RUNS=N, default 5; BENCH_RESULTS=FILE,
#                                 default bench/RESULTS.md)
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
for size in 16 128; do
    if [[ ! -f in/image$size.mcs ]]; then
        [[ -x gen ]] || c++ -O2 -std=c++17 -o gen "$here/gen.cpp"
        ./gen image $size in/image$size.mcs
    fi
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

ms() { python3 -c 'import sys; print("%.0f" % (float(sys.argv[1]) * 1000))' "$1"; }
ratio() { python3 -c 'import sys; print("%.1f" % (float(sys.argv[1]) / float(sys.argv[2])))' "$1" "$2"; }
mib() { python3 -c 'import sys; print("%.1f" % (int(sys.argv[1]) / 1024))' "$1"; }
verdict() { python3 -c 'import sys; v, op, l = float(sys.argv[1]), sys.argv[2], float(sys.argv[3]); print("met" if (v >= l if op == "ge" else v <= l) else "not met")' "$@"; }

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
)
echo "$section" >>"$results"
echo "== appended to $results:"
echo "$section"
