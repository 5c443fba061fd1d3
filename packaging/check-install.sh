#!/bin/sh
# Checks `make install` (cmake --install) from a build folder (default
# build-release): the installation into a scratch prefix, through DESTDIR as
# a distribution does it, holds the three programs, their manual pages and
# that of their files,
# their bash completion and the licence and nothing else; the installed programs run the
# sample files; man renders the installed pages without warnings, and the
# sources' pages do too; bash-completion finds the installed completion.
set -eu

build=${1:-build-release}
top=$(cd "$(dirname "$0")/.." && pwd)
case $build in /*) ;; *) build=$top/$build ;; esac

say() { echo "check-install: $*"; }
die() { say "FAILED: $*"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# The manual pages as written.
sh "$top/packaging/check-man.sh" || die "manual pages"

# The README's command, staged: make install PREFIX=... DESTDIR=...
prefix=/opt/mcstools-check
make -C "$top" --no-print-directory install RELEASE_BUILD="$build" PREFIX="$prefix" DESTDIR="$work/stage" \
    > "$work/install.log" 2>&1 || { cat "$work/install.log"; die "make install"; }
root=$work/stage$prefix
found=$(cd "$root" && find . -type f | sort)
expected="./bin/mcsboot
./bin/mcsdata
./bin/mcsinfo
./share/bash-completion/completions/mcsboot
./share/bash-completion/completions/mcsdata
./share/bash-completion/completions/mcsinfo
./share/doc/mcstools/LICENSE
./share/man/man1/mcsboot.1.gz
./share/man/man1/mcsdata.1.gz
./share/man/man1/mcsinfo.1.gz
./share/man/man5/mcstools.5.gz"
[ "$found" = "$expected" ] || die "installed files differ from the expected ones:
$found"
cmp -s "$root/share/doc/mcstools/LICENSE" "$top/LICENSE" || die "the installed LICENSE is not the source's"
say "installed under $prefix (DESTDIR $work/stage): $(echo $found)"

mkdir "$work/run"
cp "$top/examples/prom.mcs" "$top/examples/boot.mem" "$top/examples/userdata.txt" "$work/run/"
cd "$work/run"
"$root/bin/mcsboot" boot.mem prom.mcs boot.mcs > boot.console || die "installed mcsboot failed"
"$root/bin/mcsdata" userdata.txt boot.mcs final.mcs > data.console || die "installed mcsdata failed"
grep -q 'Completed MCS update' boot.console || die "installed mcsboot: no 'Completed MCS update'"
grep -q 'Completed MCS update' data.console || die "installed mcsdata: no 'Completed MCS update'"
[ "$(tail -n 1 final.mcs)" = "$(printf ':00000001FF\r')" ] || die "final.mcs does not end in the end-of-file record"
"$root/bin/mcsinfo" --verify-boot boot.mem final.mcs > info.console || die "installed mcsinfo: the boot image does not verify"
"$root/bin/mcsinfo" --verify-data userdata.txt final.mcs >> info.console || die "installed mcsinfo: the user data do not verify"
say "installed mcsboot and mcsdata ran the samples (boot image, then user data); mcsinfo verified both"

for page in mcsboot.1 mcsdata.1 mcsinfo.1 mcstools.5; do
    name=${page%.*} section=${page##*.}
    file=$root/share/man/man$section/$page.gz
    warnings=$( { MANWIDTH=80 man --warnings -l "$file" >/dev/null; } 2>&1)
    [ -z "$warnings" ] || die "man -l $file warns: $warnings"
    MANWIDTH=80 MANPATH=$root/share/man man "$section" "$name" 2>/dev/null | grep -q '^DESCRIPTION' ||
        die "man $section $name with MANPATH=$root/share/man shows no DESCRIPTION"
done
say "man finds and renders the installed pages without warnings"

sh "$top/packaging/check-completion.sh" "$root/share" "$root/bin" || die "bash completion"
say "OK"
