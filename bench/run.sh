#!/usr/bin/env bash
# The benchmark behind `make bench`: generates PROM images of 16 MiB and
# 128 MiB of data, a memory file and a user data file into bench/work/, times
# both tools against srec_cat doing the same append and against cat copying a
# file of the new MCS file's size, records peak resident memory, and writes
# the figures to bench/work/RESULTS.md; with RECORD=1 also to the recorded
# bench/RESULTS.md (tracked in git).
#   bench/run.sh BUILD_DIR       (BENCH_RUNS=N sets the timed runs, default 5)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${1:-$root/build-bench}" && pwd)
runs=${BENCH_RUNS:-5}
work=$here/work
results=$work/RESULTS.md
recorded=$here/RESULTS.md
mcsboot=$build/mcsboot/mcsboot
mcsdata=$build/mcsdata/mcsdata

missing=()
for tool in c++ hyperfine srec_cat python3 /usr/bin/time; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if ((${#missing[@]})); then
    echo "bench: missing ${missing[*]}; on Debian: apt-get install g++ hyperfine srecord python3 time" >&2
    exit 1
fi
for bin in "$mcsboot" "$mcsdata"; do
    [[ -x $bin ]] || { echo "bench: $bin is not built" >&2; exit 1; }
done
if ((runs < 5)); then
    echo "bench: BENCH_RUNS must be 5 or more" >&2
    exit 1
fi

load_start=$(cut -d' ' -f1-3 /proc/loadavg)
mkdir -p "$work/in" "$work/run"
cd "$work"
rm -f run/* json/*.json
mkdir -p json

echo "== generating inputs"
c++ -O2 -std=c++17 -o gen "$here/gen.cpp"
c++ -O3 -DNDEBUG -std=c++17 -I"$root" -I"$root/common" -o stage_times "$here/stage_times.cpp" \
    "$build/mcsboot/libmcsboot_stages.a" "$build/mcsdata/libmcsdata_stages.a" "$build/writers/libmcs_writers.a" "$build/intelhex/libmcs_intelhex.a" "$build/appended/libmcs_appended.a" "$build/common/libmcs_common.a"
./gen image 16 in/image16.mcs
./gen image 128 in/image128.mcs
./gen mem in/program.mem in/boot.bin
./gen user in/user.txt in/user.bin
sync

# The command lines, run in bench/work/run. $1: the image size in MiB.
cmd_mcsboot() { echo "$mcsboot ../in/program.mem ../in/image$1.mcs boot.mcs"; }
cmd_mcsdata() { echo "$mcsdata ../in/user.txt ../in/image$1.mcs data.mcs"; }
cmd_noswap() { echo "$mcsdata ../in/user.txt ../in/image$1.mcs noswap.mcs -noswap"; }
# srec_cat: the same bytes at the image's end (0x1000000 or 0x8000000),
# bit-reversed unless -noswap, in 16-byte records with CR LF.
srec() { # size payload reverse output
    local end
    end=$(printf '0x%X' $(($1 * 1024 * 1024)))
    echo "srec_cat ../in/image$1.mcs -Intel \\( ../in/$2 -Binary $3 -offset $end \\)" \
        "-o $4 -Intel -Output_Block_Size 16 -Line_Termination CRLF"
}
cmd_srec_boot() { srec "$1" boot.bin -Bit_Reverse srec_boot.mcs; }
cmd_srec_data() { srec "$1" user.bin -Bit_Reverse srec_data.mcs; }
cmd_srec_noswap() { srec "$1" user.bin "" srec_noswap.mcs; }
cmd_traffic() { echo "sh $here/traffic.sh ../in/image$1.mcs $1"; }
cmd_cat() { echo "cat floor.mcs > cat.mcs"; }  # floor.mcs: a copy of mcsboot's new MCS file
outputs="boot.mcs data.mcs noswap.mcs srec_boot.mcs srec_data.mcs srec_noswap.mcs cat.mcs traffic.mcs traffic_check.txt"

declare -A rss median
declare -a cat_bytes

# The warm-up run of a command: also gives its peak resident memory (KiB)
# and leaves its output for the checks.
warm() { # key command
    (cd run && /usr/bin/time -f '%M' -o "../json/$1.rss" sh -c "$2" >/dev/null)
    rss[$1]=$(tail -n 1 "json/$1.rss")
}

# Commands timed side by side in one hyperfine run: median seconds of each.
timed() { # name key1 cmd1 key2 cmd2 ...
    local name=$1 args=() keys=()
    shift
    while (($#)); do
        keys+=("$1")
        args+=(-n "$1" "$2")
        shift 2
    done
    (cd run && hyperfine --style basic --runs "$runs" --prepare "rm -f $outputs" \
        --export-json "../json/$name.json" "${args[@]}")
    local i=0
    for k in "${keys[@]}"; do
        median[$k]=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["median"])' \
            "json/$name.json" "$i")
        i=$((i + 1))
    done
}

# Our new MCS file must hold the same records as srec_cat's; ours adds one
# extended linear address record after appended data that fill their last
# segment to the top (the next free address is announced).
same_records() { # ours theirs
    python3 - "$1" "$2" <<'PY'
import re, sys
a = open(sys.argv[1], "rb").read()
b = open(sys.argv[2], "rb").read()
if a == b:
    sys.exit(0)
m = re.search(rb":02000004[0-9A-F]{6}\r\n(:00000001FF\r\n)\Z", a)
if m and a[:m.start()] + m.group(1) == b:
    sys.exit(0)
print("bench: %s and %s differ" % (sys.argv[1], sys.argv[2]), file=sys.stderr)
sys.exit(1)
PY
}

same_bytes() { # ours theirs: decoded by srec_cat to binary images
    srec_cat "$1" -Intel -o "$1.bin" -Binary
    srec_cat "$2" -Intel -o "$2.bin" -Binary
    cmp "$1.bin" "$2.bin"
    rm -f "$1.bin" "$2.bin"
}

for size in 16 128; do
    echo "== $size MiB image: warm-up runs, peak memory, output checks"
    for k in mcsboot mcsdata noswap srec_boot srec_data srec_noswap; do
        warm "$k$size" "$(cmd_$k $size)"
    done
    cp run/boot.mcs run/floor.mcs
    warm "cat$size" "$(cmd_cat $size)"
    cat_bytes[$size]=$(stat -c %s run/floor.mcs)
    (
        cd run
        same_records boot.mcs srec_boot.mcs
        same_records data.mcs srec_data.mcs
        same_records noswap.mcs srec_noswap.mcs
        if ((size == 16)); then
            same_bytes boot.mcs srec_boot.mcs
            same_bytes data.mcs srec_data.mcs
            same_bytes noswap.mcs srec_noswap.mcs
        fi
    )
    echo "== $size MiB image: timing ($runs runs each)"
    timed "floor$size" "mcsboot$size" "$(cmd_mcsboot $size)" "mcsdata$size" "$(cmd_mcsdata $size)" \
        "noswap$size" "$(cmd_noswap $size)" "cat$size" "$(cmd_cat $size)" "traffic$size" "$(cmd_traffic $size)"
    timed "vs_boot$size" "mcsboot_p$size" "$(cmd_mcsboot $size)" "srec_boot$size" "$(cmd_srec_boot $size)"
    timed "vs_data$size" "mcsdata_p$size" "$(cmd_mcsdata $size)" "srec_data$size" "$(cmd_srec_data $size)"
    timed "vs_noswap$size" "noswap_p$size" "$(cmd_noswap $size)" "srec_noswap$size" "$(cmd_srec_noswap $size)"
done
rm -f run/*

echo "== stage times on the 128 MiB image"
stages=$(cd run && ../stage_times ../in/program.mem ../in/user.txt ../in/image128.mcs "$runs" 2>&1 >/dev/null)
rm -f run/*

ms() { python3 -c 'import sys; print("%.0f" % (float(sys.argv[1]) * 1000))' "$1"; }
ratio() { python3 -c 'import sys; print("%.1f" % (float(sys.argv[1]) / float(sys.argv[2])))' "$1" "$2"; }
mib() { python3 -c 'import sys; print("%.1f" % (int(sys.argv[1]) / 1024))' "$1"; }
verdict() { # value ge|le limit
    python3 -c 'import sys; v, op, l = float(sys.argv[1]), sys.argv[2], float(sys.argv[3]); print("met" if (v >= l if op == "ge" else v <= l) else "not met")' "$@"
}
rss_verdict() { # kib16 kib128
    python3 -c 'import sys; a, b = int(sys.argv[1]), int(sys.argv[2]); print("met" if max(a, b) < 8 * 1024 and abs(b - a) <= 0.1 * a else "not met")' "$@"
}
load_end=$(cut -d' ' -f1-3 /proc/loadavg)

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
mem=$(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)
os=$(. /etc/os-release && echo "$PRETTY_NAME")
kernel=$(uname -r)
compiler=$(grep -m1 '^CMAKE_CXX_COMPILER:' "$build/CMakeCache.txt" | cut -d= -f2-)
compiler_version=$("${compiler:-c++}" --version | head -n 1)
build_type=$(grep -m1 '^CMAKE_BUILD_TYPE:' "$build/CMakeCache.txt" | cut -d= -f2-)
fs=$(df -T "$work" | awk 'NR == 2 {print $2}')

{
    echo "# Benchmark results"
    echo
    echo "Written by \`make bench\` (bench/run.sh) on $(date -u '+%Y-%m-%d %H:%M UTC')."
    echo
    echo "Machine: $cpu, $(nproc) cores, $mem memory; $os, kernel $kernel; $compiler_version," \
        "$build_type build; scratch files on $fs. $(srec_cat -version | head -n 1); $(hyperfine --version)."
    echo
    echo "Inputs (bench/gen.cpp, the same bytes on every run): PROM images of 16 MiB and 128 MiB of"
    echo "pseudo-random data in the standard layout (an extended linear address record opening each"
    echo "64 KiB segment, 16-byte data records, CR LF): $(stat -c %s in/image16.mcs) and $(stat -c %s in/image128.mcs)"
    echo "bytes of text. A memory file of four blocks of 256 KiB (1 MiB of data) with comment lines,"
    echo "$(stat -c %s in/program.mem) bytes; a user data file of 1 MiB of data as hex text with comment lines,"
    echo "$(stat -c %s in/user.txt) bytes. Each tool appends about 1 MiB at the image's end."
    echo
    echo "Times are wall-clock medians of $runs runs of the whole process (hyperfine), after a warm-up run;"
    echo "the commands of each comparison ran side by side in one hyperfine run. srec_cat does the same"
    echo "append: the same bytes (bit-reversed, except for -noswap) at the image's end, 16-byte records,"
    echo "CR LF; its output holds the same records as ours (checked on every run; at 16 MiB also decoded"
    echo "to binary by srec_cat and compared). The floor is \`cat\` copying a file the size of the new MCS"
    echo "file (mcsboot's) in the same folder."
    echo
    echo "Load average of the machine (1, 5, 15 minutes) when the run began: $load_start; when it ended: $load_end."
    echo
    echo "## Against the targets (128 MiB image)"
    echo
    echo "| Tool | Faster than srec_cat (target 20x or more) | Time / cat (target 3x or less) | Peak RSS 16 MiB / 128 MiB (target under 8 MiB, within 10%) |"
    echo "|---|---|---|---|"
    for t in "mcsboot:mcsboot:srec_boot" "mcsdata:mcsdata:srec_data" "mcsdata -noswap:noswap:srec_noswap"; do
        IFS=: read -r label k s <<<"$t"
        fast=$(ratio "${median[${s}128]}" "${median[${k}_p128]}")
        floor=$(ratio "${median[${k}128]}" "${median[cat128]}")
        echo "| $label | ${fast}x ($(verdict "$fast" ge 20)) | ${floor}x ($(verdict "$floor" le 3))" \
            "| $(mib "${rss[${k}16]}") / $(mib "${rss[${k}128]}") MiB ($(rss_verdict "${rss[${k}16]}" "${rss[${k}128]}")) |"
    done
    echo
    for size in 16 128; do
        echo "## $size MiB image"
        echo
        echo "| Tool | Tool beside srec_cat (ms) | srec_cat (ms) | Faster than srec_cat | Tool beside cat (ms) | cat (ms) | Time / cat | Peak RSS (MiB) | srec_cat peak RSS (MiB) |"
        echo "|---|---|---|---|---|---|---|---|---|"
        for t in "mcsboot:mcsboot:srec_boot" "mcsdata:mcsdata:srec_data" "mcsdata -noswap:noswap:srec_noswap"; do
            IFS=: read -r label k s <<<"$t"
            echo "| $label | $(ms "${median[${k}_p$size]}") | $(ms "${median[$s$size]}")" \
                "| $(ratio "${median[$s$size]}" "${median[${k}_p$size]}")x | $(ms "${median[$k$size]}")" \
                "| $(ms "${median[cat$size]}") | $(ratio "${median[$k$size]}" "${median[cat$size]}")x" \
                "| $(mib "${rss[$k$size]}") | $(mib "${rss[$s$size]}") |"
        done
        echo
        echo "cat copied ${cat_bytes[$size]} bytes; its peak RSS was $(mib "${rss[cat$size]}") MiB. The file traffic"
        echo "of an mcsboot run alone (bench/traffic.sh: dd reads the image, writes, reads back and removes a file"
        echo "of check_mcs.txt's size, reads the image again into a new file), timed beside them, took"
        echo "$(ms "${median[traffic$size]}") ms: $(ratio "${median[traffic$size]}" "${median[cat$size]}")x cat; mcsboot took" \
            "$(ratio "${median[mcsboot$size]}" "${median[traffic$size]}")x that."
        echo
    done
    echo "## Where the time goes"
    echo
    echo "Each stage called on its own in one process (bench/stage_times.cpp), on the 128 MiB image,"
    echo "median of $runs rounds after a warm-up round, in milliseconds."
    echo
    echo "| Tool | Stage | Time (ms) |"
    echo "|---|---|---|"
    echo "$stages"
} >"$results"
echo "== written $results"
cat "$results"
if [[ ${RECORD:-0} == 1 ]]; then
    sh "$here/record.sh" "$results" "$recorded"
    echo "== recorded in $recorded"
else
    echo "== bench/RESULTS.md left as it is (make bench RECORD=1 records these figures there)"
fi
