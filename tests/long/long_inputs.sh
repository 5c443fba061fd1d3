#!/bin/sh
# Long inputs through both tools: lines of thousands of characters give the
# same new MCS file as the same data in short lines, and PROM images, memory
# files and user data files of up to a few hundred megabytes go through with
# the same peak memory (RSS, measured by /usr/bin/time) as small ones.
# Usage: tests/long/long_inputs.sh BUILD_FOLDER [IMAGE_MIB]
set -eu
build=$(cd "${1:?build folder}" && pwd)
image_mib=${2:-128}
boot=$build/mcsboot/mcsboot
data=$build/mcsdata/mcsdata
[ -x "$boot" ] && [ -x "$data" ] || { echo "build the tools in $build first"; exit 2; }
command -v srec_cat >/dev/null || { echo "srec_cat (srecord) is needed"; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time (time) is needed"; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/mcs-long-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# Runs a tool under /usr/bin/time; sets status and rss (peak RSS in KiB), and
# keeps the lowest and highest peak of the big runs.
# The lowest and highest peak of each tool: mcsboot_low, mcsboot_high, ...
mcsboot_low= mcsboot_high=0 mcsdata_low= mcsdata_high=0
run() {
    status=0
    /usr/bin/time -f %M -o rss.txt "$@" > console.txt || status=$?
    rss=$(tail -n 1 rss.txt)
}
note_rss() {  # tool
    eval "low=\$${1}_low high=\$${1}_high"
    { [ -z "$low" ] || [ "$rss" -lt "$low" ]; } && eval "${1}_low=$rss"
    [ "$rss" -gt "$high" ] && eval "${1}_high=$rss"
    return 0
}
expect_done() {  # what
    if [ "$status" -ne 0 ] || ! grep -q "Completed MCS update" console.txt; then
        fail "$1: status $status: $(tail -c 300 console.txt)"
        return 1
    fi
}
# seconds since a start taken with date +%s%N, to 1/100 s
elapsed() {
    ms=$(( ($(date +%s%N) - $1) / 1000000 ))
    printf '%d.%02d' $((ms / 1000)) $((ms % 1000 / 10))
}
# n random bytes as hex digits, no line end
digits() { head -c "$1" /dev/urandom | od -An -tx1 -v | tr -d ' \n'; }
crlf() { sed 's/$/\r/'; }
# srec_cat reads the file without complaint
valid() { srec_cat "$1" -Intel -o /dev/null; }
# the bytes at [from, to) of an MCS file, as a binary file
bytes_at() { srec_cat "$1" -Intel -crop "$2" "$3" -offset "-$2" -o "$4" -Binary; }

srec_cat -generate 0 0x200 -repeat-data 0x5A 0xA5 -o small.mcs -Intel -obs=16

# ---- lines of thousands of characters ------------------------------------------
digits 2500 > d1
digits 60000 > d2
comment="// $(digits 3000)"
{ echo "@00000000"; cat d1; echo; echo "$comment"; echo "@00010000"; cat d2; echo; } | crlf > long.mem
{ echo "@00000000"; fold -w 64 d1; echo; echo "@00010000"; fold -w 64 d2; echo; } | crlf > short.mem
run "$boot" long.mem small.mcs long_boot.mcs
expect_done "memory file with lines of 5000 and 120000 characters" &&
    run "$boot" short.mem small.mcs short_boot.mcs && expect_done "the same memory file in 64-digit lines" &&
    if cmp -s long_boot.mcs short_boot.mcs && valid long_boot.mcs; then
        pass "memory file: lines of 5000 and 120000 digits and a comment line of 6003 characters give the same new MCS file as short lines"
    else fail "memory file: long lines give another new MCS file"; fi

{ echo "# $(digits 3000)"; cat d1; echo; cat d2; echo; } | crlf > long.txt
{ fold -w 64 d1; echo; fold -w 64 d2; echo; } | crlf > short.txt
for mode in "" -noswap; do
    run "$data" long.txt small.mcs long_data.mcs $mode
    expect_done "user data with long lines $mode" &&
        run "$data" short.txt small.mcs short_data.mcs $mode && expect_done "the same user data in short lines" &&
        if cmp -s long_data.mcs short_data.mcs && valid long_data.mcs; then
            pass "user data ${mode:-swap}: lines of 5000 and 120000 digits and a comment line of 6002 characters give the same new MCS file as short lines"
        else fail "user data ${mode:-swap}: long lines give another new MCS file"; fi
done

# ---- memory does not grow with the input -----------------------------------------
# Bit-reversal of every byte value, for tr: the bytes that mcsboot stores.
reversed=""
i=0
while [ $i -lt 256 ]; do
    r=$(( ((i & 1) << 7) | ((i & 2) << 5) | ((i & 4) << 3) | ((i & 8) << 1) |
          ((i & 16) >> 1) | ((i & 32) >> 3) | ((i & 64) >> 5) | ((i & 128) >> 7) ))
    reversed="$reversed$(printf '\\%03o' $r)"
    i=$((i + 1))
done

echo
echo "peak RSS (KiB) by input size:"
printf '%-10s %-22s %10s %10s %8s %8s\n' tool input "input MiB" "output MiB" "RSS KiB" seconds
for mib in $(printf '%s\n' 1 16 "$image_mib" | sort -nu); do
    size=$((mib * 1024 * 1024))
    srec_cat -generate 0 $size -repeat-data 0x5A 0xA5 0x12 0x34 -o image.mcs -Intel -obs=16
    # user data and memory file of mib/4 MiB random bytes each
    part=$((size / 4))
    head -c $part /dev/urandom > payload.bin
    od -An -tx1 -v payload.bin | crlf > user.txt
    { echo "// boot code"; echo "@00000000"; od -An -tx1 -v payload.bin; } | crlf > boot.mem

    start=$(date +%s%N)
    run "$boot" boot.mem image.mcs boot.mcs
    secs=$(elapsed "$start")
    if expect_done "mcsboot, $mib MiB image"; then
        note_rss mcsboot
        printf '%-10s %-22s %10s %10s %8s %8s\n' mcsboot "image + memory file" \
            $(( ($(stat -c %s image.mcs) + $(stat -c %s boot.mem)) / 1048576 )) $(( $(stat -c %s boot.mcs) / 1048576 )) "$rss" "$secs"
        # the block's data follow sync word, address and length (12 bytes), bit-reversed
        tr '\000-\377' "$reversed" < payload.bin > expected.bin
        bytes_at boot.mcs $((size + 12)) $((size + 12 + part)) got.bin
        cmp -s got.bin expected.bin || fail "mcsboot, $mib MiB: the boot image is not at its addresses"
        [ "$mib" = "$image_mib" ] && { valid boot.mcs || fail "mcsboot, $mib MiB: srec_cat rejects the new MCS file"; }
    fi
    rm -f boot.mcs boot.mem

    start=$(date +%s%N)
    run "$data" user.txt image.mcs data.mcs -noswap
    secs=$(elapsed "$start")
    if expect_done "mcsdata, $mib MiB image"; then
        note_rss mcsdata
        printf '%-10s %-22s %10s %10s %8s %8s\n' mcsdata "image + user data" \
            $(( ($(stat -c %s image.mcs) + $(stat -c %s user.txt)) / 1048576 )) $(( $(stat -c %s data.mcs) / 1048576 )) "$rss" "$secs"
        bytes_at data.mcs $size $((size + part)) got.bin
        cmp -s got.bin payload.bin || fail "mcsdata, $mib MiB: the user data are not at their addresses"
        [ "$mib" = "$image_mib" ] && { valid data.mcs || fail "mcsdata, $mib MiB: srec_cat rejects the new MCS file"; }
    fi
    rm -f data.mcs user.txt payload.bin got.bin expected.bin image.mcs
done

# Memory must not grow with the input: each tool's peaks within 1 MiB of
# each other (the two tools' peaks may differ by more: they link other code).
for tool in mcsboot mcsdata; do
    eval "low=\$${tool}_low high=\$${tool}_high"
    if [ -n "$low" ] && [ $((high - low)) -le 1024 ]; then
        pass "$tool: peak RSS from $low to $high KiB for inputs from 1 to $image_mib MiB of image"
    else
        fail "$tool: peak RSS grows with the input: from ${low:-?} to $high KiB"
    fi
done

echo
if [ $failures -eq 0 ]; then echo "long inputs: all checks passed"; else echo "long inputs: $failures failed"; exit 1; fi
