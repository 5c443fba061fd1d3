#!/bin/sh
# What a make target needs from the system, checked before it starts:
#   sh mk/prereqs.sh GROUP...
# Groups: tools (a build without the tests: cmake, make, g++), build (the
# default build, tests included: also GoogleTest), test (what `make test`
# runs: also srecord, binutils, the powerpc and riscv64 cross binutils,
# groff, util-linux, time, fusefat and dosfstools),
# windows (`make windows`: mingw-w64, mandoc, zip), test-windows (also wine,
# xmllint, unzip, chromium, python3), fuzz
# (clang, libFuzzer), coverage (also llvm-cov), long (`make test-long`),
# release (install and package checks), format (`make format-check`:
# clang-format 14), ci (everything .ci/run runs).
# Run as root on a machine with apt, it installs what is missing (apt-get
# update, then apt-get install -y); otherwise, or with MCS_NO_INSTALL=1, it
# stops at once with status 1 and the exact command that installs it.
# MCS_GOAL names the command in the messages (default: make GROUP).
set -eu

missing=""
# need PACKAGE CHECK...: PACKAGE is needed unless CHECK succeeds.
need() {
    pkg=$1
    shift
    "$@" > /dev/null 2>&1 && return 0
    case " $missing " in *" $pkg "*) ;; *) missing="${missing:+$missing }$pkg" ;; esac
}
has() { command -v "$1"; }
exists() { ls $1; }  # a pattern, left unquoted on purpose

check() {
    for group in "$@"; do
        case $group in
        tools)
            need cmake has cmake
            need make has make
            need g++ has g++
            ;;
        build)
            check tools
            need libgtest-dev exists '/usr/include/gtest/gtest.h /usr/lib/*/libgtest.a'
            ;;
        test)
            # srec_cat and objcopy: the two independent readers of the
            # end-to-end tests (g++ brings binutils on Debian, but say so);
            # groff: the manual page test; prlimit and setpriv: fault tests.
            check build
            need srecord has srec_cat
            need binutils has objcopy
            # ELF files of a 32-bit big-endian and a 32-bit little-endian
            # target, linked by the tests and read by mcsboot beside objcopy.
            need binutils-powerpc-linux-gnu has powerpc-linux-gnu-ld
            need binutils-riscv64-unknown-elf has riscv64-unknown-elf-ld
            need groff-base has groff
            need util-linux has prlimit
            need util-linux has setpriv
            # GNU time: the peak memory of a run (mcsinfo's memory test).
            need time exists /usr/bin/time
            # A FAT file system through FUSE: the letter-case tests (they
            # skip where /dev/fuse cannot be used).
            need fusefat has fusefat
            need dosfstools has mkfs.vfat
            ;;
        windows)
            check tools
            need g++-mingw-w64-x86-64-posix has x86_64-w64-mingw32-g++-posix
            need mandoc has mandoc
            need zip has zip
            ;;
        test-windows)
            check windows test
            need libxml2-utils has xmllint
            need unzip has unzip
            need wine has wine
            need wine64 exists /usr/lib/wine/wine64
            # The pages of the zip in a browser, their screenshots checked.
            need chromium has chromium
            need python3 has python3
            ;;
        fuzz)
            # clang with libFuzzer (Debian ships it in libclang-rt-14-dev).
            check tools
            need clang has clang++
            need libclang-rt-14-dev exists '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a'
            ;;
        coverage)
            # make fuzz-coverage: llvm-profdata and llvm-cov.
            check fuzz
            need llvm-14 has llvm-cov-14
            need llvm-14 has llvm-profdata-14
            ;;
        long)
            # The long inputs: srec_cat writes and reads them, /usr/bin/time
            # measures peak memory.
            check tools
            need srecord has srec_cat
            need time exists /usr/bin/time
            ;;
        release)
            # The install and package checks read the manual pages (man,
            # groff); the package needs dpkg-shlibdeps; the installed bash
            # completion is loaded by bash-completion's own loader.
            check tools
            need man-db has man
            need groff-base has groff
            need dpkg-dev has dpkg-shlibdeps
            need bash-completion exists /usr/share/bash-completion/bash_completion
            ;;
        format)
            # One version of clang-format: another may lay out the same code
            # otherwise.
            need clang-format-14 has clang-format-14
            ;;
        ci)
            check format test fuzz long release test-windows
            ;;
        *)
            echo "prereqs.sh: unknown group $group" >&2
            exit 2
            ;;
        esac
    done
}

[ $# -gt 0 ] || set -- test
check "$@"
[ -n "$missing" ] || exit 0

what=${MCS_GOAL:-make $1}
[ "$1" != ci ] || what=.ci/run
if [ "$(id -u)" = 0 ] && [ "${MCS_NO_INSTALL:-0}" = 0 ] && command -v apt-get > /dev/null; then
    echo "$what needs $missing: installing (apt-get update; apt-get install -y $missing)"
    apt="apt-get -qq -o DPkg::Lock::Timeout=300"
    $apt update
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $apt install -y --no-install-recommends $missing
    installed=$missing
    missing=""
    check "$@"
    [ -z "$missing" ] || { echo "$what: still missing after apt-get install $installed: $missing" >&2; exit 1; }
    exit 0
fi

sudo=""
[ "$(id -u)" = 0 ] || sudo="sudo "
echo "$what needs packages that are not installed: $missing" >&2
if command -v apt-get > /dev/null; then
    echo "Install them with:" >&2
    echo "    ${sudo}apt-get update && ${sudo}apt-get install -y $missing" >&2
else
    echo "(Debian package names; install them with your system's package manager)" >&2
fi
exit 1
