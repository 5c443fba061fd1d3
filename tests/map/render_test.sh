#!/bin/sh
# make test-map: the maps and pages of the built mcsinfo, drawn by a real
# browser (headless chromium) and by librsvg (rsvg-convert), on images that
# the built tools make: one boot image, user data, a sync word planted in the
# configuration data, thousands of ranges, data past --prom-size, a large
# block beside tiny ones with user data behind them, a boot image placed a
# gap behind the data, the build run twice on its own output, the sync word
# inside a block; and on the shapes of tests/map/shapes.h.
#
# Each map must be well-formed XML (xmllint) with the structure of mcsinfo(1)
# (check_map.py, against mcsinfo --json of the same image), render in librsvg
# without a warning, and give screenshots that are not blank and show the
# colours of the boot image's blocks and of the planted sync word; chromium
# also measures each zoomed strip's labels, tick labels and leader lines
# (check_map.py browser). The screenshots stay in BUILD/map-shots for
# looking at.
set -eu

build=${1:-build}
top=$(cd "$(dirname "$0")/../.." && pwd)
case $build in /*) ;; *) build=$top/$build ;; esac
mcsinfo=$build/mcsinfo/mcsinfo
mcsboot=$build/mcsboot/mcsboot
mcsdata=$build/mcsdata/mcsdata
check="python3 $top/tests/map/check_map.py"

say() { echo "test-map: $*"; }
die() { say "FAILED: $*"; exit 1; }

for tool in xmllint rsvg-convert chromium python3; do
    command -v $tool >/dev/null || die "$tool is not installed (.ci/run installs it)"
done

shots=$build/map-shots
rm -rf "$shots"
mkdir -p "$shots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"
cp "$top/examples/prom.mcs" "$top/examples/boot.mem" "$top/examples/userdata.txt" .

# The colours of the map (mcsinfo/map/svg_map.cpp): the first three block
# colours, the sync word, the warning colour, the user data, a gap.
blocks="#1b9e77 #7570b3 #66a61e"
sync="#f2b705"
warn="#e4003a"
user="#f07f3c"
# The page's amber of a warning (mcsinfo/map/html_page.cpp), light and dark: the
# headline of an image with a sync word that does not decode.
caution="#9a5b00"
caution_dark="#f0b45a"
gap="#bfc5cc"

# Writes an MCS image of 16-byte records: python3 mcs.py NAME ADDRESS:HEX...
cat > mcs.py <<'EOF'
import sys
def record(offset, kind, data):
    body = bytes([len(data), offset >> 8, offset & 0xFF, kind]) + data
    return ":%s%02X\r\n" % (body.hex().upper(), -sum(body) & 0xFF)
out, upper = [], None
for arg in sys.argv[2:]:
    address, data = arg.split(":")
    address, data = int(address, 16), bytes.fromhex(data)
    if address >> 16 != upper:
        upper = address >> 16
        out.append(record(0, 4, upper.to_bytes(2, "big")))
    out.append(record(address & 0xFFFF, 0, data))
out.append(record(0, 1, b""))
open(sys.argv[1], "w", newline="").write("".join(out))
EOF

# A bitstream of 64 KiB with the bit-reversed sync word F9F1F5FD at 0x5000.
python3 - <<'EOF'
import subprocess
seed, args = 2026, []
for a in range(0, 0x10000, 16):
    row = bytearray()
    for _ in range(16):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        row.append((seed >> 16) & 0xFF)
    if a == 0x5000:
        row[4:8] = bytes.fromhex("F9F1F5FD")
    args.append("%X:%s" % (a, row.hex()))
subprocess.run(["python3", "mcs.py", "stray-prom.mcs"] + args, check=True)
# 16384 ranges of 16 bytes, 8 KiB apart: 128 MiB of address space.
subprocess.run(["python3", "mcs.py", "fragmented.mcs"] +
               ["%X:%s" % (a, "5A" * 16) for a in range(0, 128 << 20, 8192)], check=True)
EOF

# A bitstream of 4 MiB; a boot image of a 64 KiB, a 1000-byte and a 4-byte
# block; 10 bytes of user data.
python3 - <<'EOF'
def record(offset, kind, data):
    body = bytes([len(data), offset >> 8, offset & 0xFF, kind]) + data
    return ":%s%02X\r\n" % (body.hex().upper(), -sum(body) & 0xFF)
with open("bitstream.mcs", "w", newline="") as f:
    for a in range(0, 4 << 20, 16):
        if a % 0x10000 == 0:
            f.write(record(0, 4, (a >> 16).to_bytes(2, "big")))
        f.write(record(a & 0xFFFF, 0, bytes((a // 16 * 7 + k) & 0xFF for k in range(16))))
    f.write(record(0, 1, b""))
def block(address, n):
    digits = bytes((i * 7) & 0xFF for i in range(n)).hex().upper()
    return "@%08X\r\n" % address + "".join(digits[i:i + 32] + "\r\n" for i in range(0, len(digits), 32))
open("real.mem", "w", newline="").write(block(0, 0x10000) + block(0x10000, 1000) + block(0xFFFFFFF0, 4))
open("ten.txt", "w", newline="").write("# ten bytes\r\n00112233445566778899\r\n")
EOF

"$mcsboot" boot.mem prom.mcs boot.mcs > /dev/null
"$mcsboot" real.mem bitstream.mcs real-boot.mcs > /dev/null
"$mcsdata" ten.txt real-boot.mcs real.mcs > /dev/null
"$mcsdata" userdata.txt prom.mcs data.mcs > /dev/null
"$mcsboot" boot.mem stray-prom.mcs stray.mcs > /dev/null
# The boot image in a 64 KiB sector of its own, a gap in front of it.
"$mcsboot" --align 64K boot.mem prom.mcs placed.mcs > /dev/null

# The build run twice on its own output: a boot loader reads the first boot
# image and never the second. A boot image whose first block holds the sync
# word's bytes: the instance there is part of it.
printf '@00001000\r\nAABBCCDD\r\n' > new.mem
printf '@00000000\r\n01020304 9F8FAFBF\r\n@00010000\r\nAABBCCDD\r\n' > nested.mem
"$mcsboot" new.mem boot.mcs stacked.mcs > /dev/null
"$mcsboot" nested.mem prom.mcs nested.mcs > /dev/null

# shape NAME STATUS "MCSINFO OPTIONS" IMAGE: the map and the page, the status
# they come with, their structure, and librsvg's rendering of the map.
shape() {
    name=$1 want=$2 options=$3 image=$4
    status=0
    # shellcheck disable=SC2086
    "$mcsinfo" $options --map "$name.svg" --html "$name.html" "$image" > "$name.out" 2>&1 || status=$?
    [ "$status" = "$want" ] || die "$name: mcsinfo $options $image gave status $status, not $want: $(cat "$name.out")"
    # shellcheck disable=SC2086
    "$mcsinfo" --json $(echo "$options" | sed 's/--verify-data [^ ]*//') "$image" > "$name.json" || true
    xmllint --noout "$name.svg" || die "$name.svg is not well-formed XML"
    $check structure "$name.svg" "$name.json" > /dev/null
    $check page "$name.html" "$name.json" > /dev/null
    rsvg-convert "$name.svg" -o "$shots/$name-rsvg.png" 2> "$name.rsvg" || die "rsvg-convert failed on $name.svg"
    [ ! -s "$name.rsvg" ] || die "rsvg-convert warns on $name.svg: $(cat "$name.rsvg")"
    size=$(wc -c < "$name.svg")
    say "$name: status $status, map $size bytes, well-formed, its structure holds, librsvg draws it without a warning"
}

# shoot NAME.svg|NAME.html HEIGHT [dark]: a screenshot of 1200 pixels' width.
shoot() {
    file=$1 height=$2 mode=${3:-}
    out=$shots/${file%.*}-${file##*.}${mode:+-$mode}.png
    flags=
    [ -z "$mode" ] || flags=--blink-settings=preferredColorScheme=0
    # shellcheck disable=SC2086
    timeout 120 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run \
        --user-data-dir="$work/chromium" --force-device-scale-factor=1 $flags \
        --window-size=1200,"$height" --screenshot="$out" "file://$work/$file" > chromium.log 2>&1 ||
        die "chromium could not draw $file: $(tail -n 3 chromium.log)"
    [ -s "$out" ] || die "chromium wrote no screenshot of $file"
    echo "$out"
}

shape boot 0 "" boot.mcs
shape userdata 0 "--verify-data userdata.txt" data.mcs
shape stray 0 "" stray.mcs
shape fragmented 0 "" fragmented.mcs
shape past-end 1 "--prom-size 0x200" boot.mcs
shape real 0 "--prom-size 8M" real.mcs
shape real-verified 0 "--prom-size 8M --verify-data ten.txt" real.mcs
shape real-true 0 "--prom-size 8M --zoom-scale true" real.mcs
shape placed 0 "" placed.mcs
shape stacked 0 "--verify-boot boot.mem" stacked.mcs
shape nested 0 "--verify-boot nested.mem" nested.mcs

[ "$(wc -c < fragmented.svg)" -lt 1000000 ] || die "the map of 16384 ranges over 128 MiB takes 1 MB or more"

$check colours "$(shoot boot.svg 700)" $blocks $sync
$check colours "$(shoot boot.html 1800)" $blocks $sync
$check colours "$(shoot boot.html 1800 dark)" $blocks $sync "#15181c"
$check colours "$(shoot userdata.svg 700)" $user
$check colours "$(shoot userdata.html 1800)" $user
$check colours "$(shoot stray.svg 700)" $blocks $warn
$check colours "$(shoot stray.html 1800)" $blocks $warn $caution
$check colours "$(shoot stray.html 1800 dark)" $blocks $warn "$caution_dark"
$check colours "$(shoot fragmented.svg 400)"
$check colours "$(shoot placed.svg 700)" $blocks $sync $gap
$check colours "$(shoot stacked.svg 700)" $blocks $sync
$check colours "$(shoot stacked.html 1800)" $blocks $sync $caution
$check colours "$(shoot nested.svg 700)" "#1b9e77" "#7570b3" $sync
$check colours "$(shoot nested.html 1800)" "#1b9e77" "#7570b3" $sync
$check colours "$(shoot past-end.svg 700)" $blocks $warn
$check colours "$(shoot past-end.html 1800)" $warn
$check colours "$(shoot real.svg 700)" $blocks $sync
$check colours "$(shoot real-verified.svg 700)" $blocks $user
$check colours "$(shoot real-true.svg 700)" $blocks
$check browser "$work"

# The shapes that the unit tests draw (tests/map/shapes.h), each also to
# scale and fitted: laid out as chromium sets their text, and screenshots
# of each as the map picks it.
mkdir shapes
"$build/tests/map/map_shapes" shapes
$check browser shapes
for f in shapes/*.svg; do
    case $f in *-true.svg | *-fit.svg) continue ;; esac
    cp "$f" "shape-${f#shapes/}"
    $check colours "$(shoot "shape-${f#shapes/}" 700)" > /dev/null
done
say "the maps of the shapes drawn in chromium: $shots/shape-*-svg.png"

for f in "$shots"/*-rsvg.png; do $check colours "$f"; done

say "passed; the screenshots are in $shots"
