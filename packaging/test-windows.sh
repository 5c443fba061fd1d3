#!/bin/sh
# Runs the end-to-end tests (the Linux-built e2e_tests of HOST_BUILD) against
# the Windows binaries of WIN_BUILD under wine, with a wine prefix of its own
# in WIN_BUILD/wine. First it checks that the Windows and Linux binaries print
# the same bytes for the usage text, so that both builds show one build date,
# and then the zip as a user unpacks it: demo.cmd against examples/demo.sh,
# build.cmd, the commands of README.txt, and its pages in chromium.
#
# MCS_E2E_WINDOWS=1 tells the end-to-end tests that the tools are Windows
# programs: tests of symbolic links, hard links and POSIX permissions, which
# a Windows program under wine cannot see as Linux does, are reported as
# skipped, with the reason.
set -eu

host=${1:?usage: test-windows.sh HOST_BUILD WIN_BUILD}
win=${2:?usage: test-windows.sh HOST_BUILD WIN_BUILD}
top=$(cd "$(dirname "$0")/.." && pwd)
case $host in /*) ;; *) host=$top/$host ;; esac
case $win in /*) ;; *) win=$top/$win ;; esac

say() { echo "test-windows: $*"; }
die() { say "FAILED: $*"; exit 1; }

command -v wine >/dev/null || die "wine is not installed (apt-get install wine wine64)"
for exe in "$win/mcsboot/mcsboot.exe" "$win/mcsdata/mcsdata.exe" "$win/mcsinfo/mcsinfo.exe"; do
    [ -f "$exe" ] || die "$exe is missing (run make windows)"
done
[ -x "$host/tests/e2e_tests" ] || die "$host/tests/e2e_tests is missing"

export WINEPREFIX="$win/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    say "creating the wine prefix $WINEPREFIX"
    wineboot -i > /dev/null 2>&1 || die "wineboot -i failed"
fi
# One wine server for the whole run, ended at the end.
wineserver -p 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT INT TERM

work=$(mktemp -d)
trap 'rm -rf "$work"; wineserver -k 2>/dev/null || true' EXIT INT TERM
for tool in mcsboot mcsdata; do
    (cd "$work" && "$host/$tool/$tool" > "$tool.linux" || true)
    (cd "$work" && wine "$win/$tool/$tool.exe" > "$tool.windows" || true)
    cmp -s "$work/$tool.linux" "$work/$tool.windows" ||
        die "$tool.exe prints another usage text than the Linux $tool (builds of other days? rebuild both)"
done
say "usage texts of the Windows and Linux binaries are the same bytes"

# The sample runs of make demo, once with each build: the same new MCS files
# and console output, byte for byte.
for side in linux windows; do
    mkdir "$work/$side"
    cp "$top/examples/prom.mcs" "$top/examples/boot.mem" "$top/examples/userdata.txt" "$work/$side/"
done
sample() {  # tool, arguments...
    tool=$1
    shift
    (cd "$work/linux" && "$host/$tool/$tool" "$@" >> console) || die "Linux $tool $* failed"
    (cd "$work/windows" && wine "$win/$tool/$tool.exe" "$@" >> console) || die "$tool.exe $* failed"
}
sample mcsboot boot.mem prom.mcs boot.mcs
sample mcsdata userdata.txt boot.mcs both.mcs
sample mcsdata userdata.txt prom.mcs noswap.mcs -noswap
sample mcsinfo both.mcs
sample mcsinfo --verify-boot boot.mem both.mcs
sample mcsinfo --extract-boot=again.mem boot.mcs
diff -r "$work/linux" "$work/windows" > /dev/null || die "the sample runs give other bytes with the Windows build"
say "sample runs (boot image, user data, -noswap, mcsinfo): the same files and console output as the Linux build"

# The zip as a user unpacks it: its demo, its build step and the commands of
# its README, run by wine's cmd from the unpacked folder.
zip=$(ls "$win"/mcstools-*-windows.zip)
mkdir "$work/unpacked"
(cd "$work/unpacked" && unzip -q "$zip") || die "cannot unpack $zip"
pkg=$(echo "$work"/unpacked/mcstools-*-windows)
dos() { winepath -w "$1" 2> /dev/null; }
wcmd() {  # batch file, arguments...: runs it under wine's cmd
    script=$(dos "$1")
    shift
    wine cmd /c "$script" "$@"
}

# demo.cmd: the same console output and the same files as examples/demo.sh.
sh "$top/examples/demo.sh" "$host" "$work/demo-linux" > "$work/demo-linux.console" || die "examples/demo.sh failed"
status=0
wcmd "$pkg/demo.cmd" > "$work/demo-windows.console" || status=$?
[ $status = 0 ] || die "demo.cmd ended with status $status: $(cat "$work/demo-windows.console")"
cmp -s "$work/demo-linux.console" "$work/demo-windows.console" ||
    die "demo.cmd prints other bytes than examples/demo.sh: $(diff "$work/demo-linux.console" "$work/demo-windows.console" | head -n 20)"
diff -r "$work/demo-linux" "$pkg/demo" > "$work/demo.diff" || die "demo.cmd leaves other files than examples/demo.sh: $(cat "$work/demo.diff")"
cmp -s "$pkg/demo/map-example.svg" "$pkg/map-example.svg" ||
    die "map-example.svg of the zip is not the map that mcsinfo.exe draws of the samples (run make demo)"
say "demo.cmd: the same $(wc -c < "$work/demo-windows.console") bytes of console output and the same $(ls "$pkg/demo" | wc -l) files as examples/demo.sh; the zip's map is the one it draws"
# Started by a double click, Explorer's command line names demo.cmd with
# /c: demo.cmd then waits for a key before its window closes. (wine's cmd
# leaves %cmdcmdline% empty, as a console does not name the script; the
# variable set here stands for Explorer's.)
status=0
(
    cmdcmdline="C:\\Windows\\system32\\cmd.exe /c \"\"$(dos "$pkg/demo.cmd")\" \""
    export cmdcmdline
    printf 'x\r\n' | wcmd "$pkg/demo.cmd"
) > "$work/demo-clicked.console" || status=$?
[ $status = 0 ] || die "demo.cmd started by a double click ended with status $status"
head -c "$(wc -c < "$work/demo-linux.console")" "$work/demo-clicked.console" | cmp -s - "$work/demo-linux.console" ||
    die "demo.cmd started by a double click prints other bytes before it waits"
[ "$(wc -c < "$work/demo-clicked.console")" -gt "$(wc -c < "$work/demo-linux.console")" ] ||
    die "demo.cmd started by a double click does not wait for a key: $(tail -n 2 "$work/demo-clicked.console")"
say "demo.cmd started by a double click waits for a key: $(tail -n 1 "$work/demo-clicked.console" | tr -d '\r')"

# build.cmd: the samples as the files of an FPGA build. It gives the image
# that mcsboot and mcsdata give, and stops, without final.mcs, at the first
# step that fails: mcsboot refusing the memory file, mcsinfo finding a
# defect in the image (a record written twice, which mcsboot and mcsdata copy
# as it stands), no image at all.
prom() {  # folder: the samples under the names of build.cmd
    mkdir -p "$1"
    cp "$top/examples/prom.mcs" "$1/fpga.mcs"
    cp "$top/examples/boot.mem" "$1/program.mem"
    cp "$top/examples/userdata.txt" "$1/user_data.txt"
}
prom "$work/build-ok"
status=0
wcmd "$pkg/build.cmd" "$(dos "$work/build-ok")" > "$work/build-ok.console" || status=$?
[ $status = 0 ] || die "build.cmd on the samples ended with status $status: $(cat "$work/build-ok.console")"
tail -n 1 "$work/build-ok.console" | grep -q '^final.mcs is ready' || die "build.cmd did not say that final.mcs is ready"
cmp -s "$work/build-ok/final.mcs" "$work/linux/both.mcs" || die "build.cmd gives another final.mcs than mcsboot and mcsdata"
for case in refused-memory-file defect-in-image no-image; do
    dir=$work/build-$case
    prom "$dir"
    case $case in
    refused-memory-file)
        printf '@00000000\r\n0x01 0x02\r\n' > "$dir/program.mem"
        stops=mcsboot
        ;;
    defect-in-image)
        # Line 3 the record of line 2 again: well formed, so the writers
        # copy it, but it writes the same addresses twice.
        second=$(sed -n 2p "$dir/fpga.mcs")
        sed -i "3s/.*/$second/" "$dir/fpga.mcs"
        stops=mcsinfo
        ;;
    no-image)
        rm "$dir/fpga.mcs"
        stops=build.cmd
        ;;
    esac
    echo "an earlier run's" > "$dir/final.mcs"
    status=0
    wcmd "$pkg/build.cmd" "$(dos "$dir")" > "$dir.console" || status=$?
    [ $status = 1 ] || die "build.cmd with a $case ended with status $status, not 1: $(cat "$dir.console")"
    [ ! -e "$dir/final.mcs" ] || die "build.cmd with a $case left final.mcs"
    ! grep -q 'final.mcs is ready' "$dir.console" || die "build.cmd with a $case says that final.mcs is ready"
    case $stops in
    mcsboot) ! grep -q '^MCSDATA' "$dir.console" || die "build.cmd with a $case ran mcsdata after mcsboot failed" ;;
    mcsinfo) grep -q '^MCSDATA' "$dir.console" || die "build.cmd with a $case stopped before mcsinfo" ;;
    esac
done
# A folder that is not there: status 1, and the current folder's files kept.
mkdir "$work/build-elsewhere"
echo "another build's" > "$work/build-elsewhere/final.mcs"
status=0
(cd "$work/build-elsewhere" && wcmd "$pkg/build.cmd" "$(dos "$work/no-such-folder")" > ../build-elsewhere.console) || status=$?
[ $status = 1 ] || die "build.cmd with a folder that is not there ended with status $status, not 1"
[ -f "$work/build-elsewhere/final.mcs" ] || die "build.cmd with a folder that is not there removed final.mcs of the current folder"
say "build.cmd: on the samples the image of mcsboot and mcsdata, checked; status 1 and no final.mcs with a refused memory file, a defect in the image, no image; a missing folder refused"

# README.txt: its commands, on the samples, each with status 0, give the
# final.mcs of build.cmd.
mkdir "$work/readme"
cp "$pkg/examples/"* "$work/readme/"
tr -d '\r' < "$pkg/README.txt" | sed -n 's/^    C:\\mcstools\\//p' > "$work/readme.commands"
[ -s "$work/readme.commands" ] || die "README.txt shows no command"
while read -r exe arguments; do
    # shellcheck disable=SC2086
    (cd "$work/readme" && wine "$pkg/$exe" $arguments > /dev/null) || die "README.txt: $exe $arguments failed"
done < "$work/readme.commands"
cmp -s "$work/readme/final.mcs" "$work/build-ok/final.mcs" || die "the commands of README.txt give another final.mcs"
say "README.txt: its $(wc -l < "$work/readme.commands") commands succeed on the samples"

# The pages as a browser shows them: a column of readable width, the map of
# the samples in mcsinfo.html, and the dark mode.
shot() {  # page[#fragment] name [chromium flags]: a screenshot, 1200 by 900
    page=$1 name=$2
    shift 2
    printf '<!DOCTYPE html>\n<body style="margin:0"><iframe src="file://%s/%s" style="display:block;border:0;width:1200px;height:900px"></iframe></body>\n' \
        "$pkg" "$page" > "$work/$name-view.html"
    timeout 120 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --user-data-dir="$work/chromium" --force-device-scale-factor=1 --virtual-time-budget=3000 "$@" \
        --window-size=1200,900 --screenshot="$work/$name.png" "file://$work/$name-view.html" > "$work/chromium.log" 2>&1 ||
        die "chromium could not show $page: $(tail -n 3 "$work/chromium.log")"
    echo "$work/$name.png"
}
check_shot="python3 $top/packaging/check-page-shot.py"
for page in index mcsboot mcsdata mcsinfo mcstools; do
    png=$(shot "$page.html" "$page")
    $check_shot "$png" 760 > /dev/null || die "chromium does not show $page.html in a column of readable width"
done
png=$(shot 'mcsinfo.html#MAP_AND_PAGE' map)
$check_shot "$png" 1200 "#1b9e77" "#7570b3" "#66a61e" "#f2b705" > /dev/null ||
    die "chromium does not show the map of the samples in mcsinfo.html"
png=$(shot mcsboot.html dark --blink-settings=preferredColorScheme=0)
$check_shot "$png" 760 "#15181c" > /dev/null || die "chromium does not show mcsboot.html in dark mode"
say "chromium shows the pages in a column of at most 760 pixels, the map of the samples in mcsinfo.html, the dark mode"

export MCSBOOT_CMD="wine '$win/mcsboot/mcsboot.exe'"
export MCSDATA_CMD="wine '$win/mcsdata/mcsdata.exe'"
export MCSINFO_CMD="wine '$win/mcsinfo/mcsinfo.exe'"
export MCS_E2E_WINDOWS=1
say "MCSBOOT_CMD=$MCSBOOT_CMD"
say "MCSDATA_CMD=$MCSDATA_CMD"
say "MCSINFO_CMD=$MCSINFO_CMD"
"$host/tests/e2e_tests" "$@"
