#!/bin/sh
# Checks the Debian package built in a build folder (default build-pkg):
# its contents, then, as root, dpkg -i, both tools run from /usr/bin on the
# sample files (same bytes as the build tree's binaries), their manual pages
# read through man without warnings, their bash completion loaded by
# bash-completion, dpkg -r, and nothing left behind: the
# file tree under /usr and dpkg's own records are exactly as before.
set -eu

build=${1:-build-pkg}
top=$(cd "$(dirname "$0")/.." && pwd)
case $build in /*) ;; *) build=$top/$build ;; esac

say() { echo "check-deb: $*"; }
die() { say "FAILED: $*"; exit 1; }

set -- "$build"/mcstools_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || die "expected one mcstools_*.deb in $build (run make package)"
deb=$1
pkg=$(dpkg-deb -f "$deb" Package)
say "package $deb"

# 1. Contents: the three programs, their compressed manual pages and that of
# their files, their
# bash completion and the licence as Debian's copyright file, nothing else.
expected="./usr/bin/mcsboot
./usr/bin/mcsdata
./usr/bin/mcsinfo
./usr/share/bash-completion/completions/mcsboot
./usr/share/bash-completion/completions/mcsdata
./usr/share/bash-completion/completions/mcsinfo
./usr/share/doc/mcstools/copyright
./usr/share/man/man1/mcsboot.1.gz
./usr/share/man/man1/mcsdata.1.gz
./usr/share/man/man1/mcsinfo.1.gz
./usr/share/man/man5/mcstools.5.gz"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$files" = "$expected" ] || die "unexpected contents:
$files"
dpkg-deb -c "$deb" | awk '{print $1, $2, $6}' | sed 's/^/    /'
# The copyright file holds the licence of LICENSE, word for word.
copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/mcstools/copyright)
echo "$copyright" | grep -q '^License: Expat$' || die "the copyright file names no licence (License: Expat)"
licence=$(sed -n '/^Permission/,$p' "$top/LICENSE" | sed 's/^$/./; s/^/ /')
echo "$copyright" | sed -n '/^License: Expat$/,$p' | sed 1d > "$build/copyright.licence"
[ "$(cat "$build/copyright.licence")" = "$licence" ] || die "the copyright file's licence text is not that of LICENSE"
rm -f "$build/copyright.licence"
say "the copyright file holds the licence of LICENSE"

# 2. Install, use and remove: needs root.
[ "$(id -u)" -eq 0 ] || die "dpkg -i needs root; run make package-check as root"
if dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q ' installed'; then
    die "$pkg is installed already; remove it first (dpkg -r $pkg)"
fi
for f in $expected; do
    [ ! -e "${f#.}" ] || die "${f#.} exists already (installed by hand?); the check would overwrite it"
done

work=$(mktemp -d)
installed=no
cleanup() {
    if [ $installed = yes ]; then dpkg -r "$pkg" >/dev/null 2>&1 || true; fi
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

snapshot() {
    find /usr /var/lib/dpkg/info -xdev -print | sort
}
snapshot > "$work/before"

dpkg -i "$deb" > "$work/dpkg-i.log" 2>&1 || { cat "$work/dpkg-i.log"; die "dpkg -i"; }
installed=yes
dpkg-query -W -f='${Status}\n' "$pkg" | grep -q 'install ok installed' || die "dpkg does not list $pkg as installed"
for f in $expected; do
    [ -f "${f#.}" ] || die "${f#.} is missing after dpkg -i"
done
say "installed: $(dpkg-query -W -f='${Package} ${Version}' "$pkg")"

# Both tools from /usr/bin on the samples, compared with the build tree's
# binaries: same new MCS files, same console output, same exit status.
run_both() {  # name, arguments...
    name=$1
    shift
    for side in installed built; do
        mkdir -p "$work/$side/$name"
        cp "$top/examples/prom.mcs" "$top/examples/boot.mem" "$top/examples/userdata.txt" "$work/$side/$name/"
    done
    tool=$1
    shift
    status=0
    (cd "$work/installed/$name" && "/usr/bin/$tool" "$@" > console) || status=$?
    [ $status -eq 0 ] || die "/usr/bin/$tool $* exited with $status"
    grep -q 'Completed MCS update' "$work/installed/$name/console" || die "/usr/bin/$tool $*: no 'Completed MCS update'"
    (cd "$work/built/$name" && "$build/$tool/$tool" "$@" > console) || die "$build/$tool/$tool $* failed"
    diff -r "$work/built/$name" "$work/installed/$name" > /dev/null ||
        die "/usr/bin/$tool $* gave other files or output than $build/$tool/$tool"
    say "ran /usr/bin/$tool $*: same files and output as the build tree"
}
run_both boot mcsboot boot.mem prom.mcs boot.mcs
run_both swapped mcsdata userdata.txt prom.mcs data.mcs
run_both noswap mcsdata userdata.txt prom.mcs data.mcs -noswap

# mcsinfo from /usr/bin on the boot image made above, against the build tree's.
info() {  # side, binary
    (cd "$work/$1/boot" && "$2" --verify-boot boot.mem boot.mcs > info.console && "$2" boot.mcs >> info.console) ||
        die "$2 on boot.mcs: the boot image does not verify"
}
info installed /usr/bin/mcsinfo
info built "$build/mcsinfo/mcsinfo"
cmp -s "$work/built/boot/info.console" "$work/installed/boot/info.console" ||
    die "/usr/bin/mcsinfo gave other output than $build/mcsinfo/mcsinfo"
say "ran /usr/bin/mcsinfo on boot.mcs: the boot image verifies, same output as the build tree"

# The manual pages, found by man through its ordinary search path.
for page in mcsboot.1 mcsdata.1 mcsinfo.1 mcstools.5; do
    name=${page%.*} section=${page##*.}
    where=$(man -w "$section" "$name")
    [ "$where" = "/usr/share/man/man$section/$page.gz" ] || die "man -w $section $name gives $where"
    warnings=$(MANWIDTH=80 man --warnings "$section" "$name" 2>&1 >/dev/null)
    [ -z "$warnings" ] || die "man $section $name warns: $warnings"
    MANWIDTH=80 man "$section" "$name" 2>/dev/null | grep -q "^DESCRIPTION" || die "man $section $name shows no DESCRIPTION"
    say "man $section $name: $where, rendered without warnings"
done

# The completion, loaded as an interactive bash loads it: by bash-completion
# from /usr/share/bash-completion/completions.
sh "$top/packaging/check-completion.sh" /usr/share /usr/bin || die "bash completion"

dpkg -r "$pkg" > "$work/dpkg-r.log" 2>&1 || { cat "$work/dpkg-r.log"; die "dpkg -r"; }
installed=no
status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
case $status in "" | *not-installed) ;; *) die "dpkg still knows $pkg after dpkg -r: $status" ;; esac
snapshot > "$work/after"
if ! cmp -s "$work/before" "$work/after"; then
    diff "$work/before" "$work/after" | sed 's/^/    /'
    die "the file tree under /usr or /var/lib/dpkg/info differs from before the install"
fi
say "removed: nothing of $pkg is left under /usr or in dpkg's records"
say "OK"
