#!/bin/sh
# Runs the end-to-end tests (the Linux-built e2e_tests of HOST_BUILD) against
# the Windows binaries of WIN_BUILD under wine, with a wine prefix of its own
# in WIN_BUILD/wine. First it checks that the Windows and Linux binaries print
# the same bytes for the usage text, so that both builds show one build date.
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

export MCSBOOT_CMD="wine '$win/mcsboot/mcsboot.exe'"
export MCSDATA_CMD="wine '$win/mcsdata/mcsdata.exe'"
export MCSINFO_CMD="wine '$win/mcsinfo/mcsinfo.exe'"
export MCS_E2E_WINDOWS=1
say "MCSBOOT_CMD=$MCSBOOT_CMD"
say "MCSDATA_CMD=$MCSDATA_CMD"
say "MCSINFO_CMD=$MCSINFO_CMD"
"$host/tests/e2e_tests" "$@"
