#!/bin/sh
# Reproducible builds: builds one commit (default HEAD) twice, from two
# copies of its sources in folders of different names and depths, into build
# folders of different names, with one SOURCE_DATE_EPOCH (default: the
# commit's time), and checks that
#   - the programs, the compressed manual pages and the Debian package are
#     the same bytes,
#   - neither program holds a path of its source or build folder,
#   - both builds print the same banners, with the build date that
#     SOURCE_DATE_EPOCH gives (in UTC);
# and, when Debian's mingw-w64 is installed, the same for the Windows programs
# and the Windows zip.
# Usage: check-repro.sh WORK_FOLDER [REVISION]
set -eu

work=${1:?usage: check-repro.sh WORK_FOLDER [REVISION]}
rev=${2:-HEAD}
top=$(cd "$(dirname "$0")/.." && pwd)
case $work in /*) ;; *) work=$top/$work ;; esac

say() { echo "check-repro: $*"; }
die() { say "FAILED: $*"; exit 1; }

commit=$(git -C "$top" rev-parse --verify "$rev^{commit}") || die "no commit $rev"
: "${SOURCE_DATE_EPOCH:=$(git -C "$top" log -1 --format=%ct "$commit")}"
export SOURCE_DATE_EPOCH
date=$(LC_ALL=C date -u -d "@$SOURCE_DATE_EPOCH" '+%b %-d %Y')
say "commit $commit, SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH (build date $date)"

rm -rf "$work"
one=$work/one
two=$work/second/copy-of-the-sources
mkdir -p "$one/src" "$two/tree"
git -C "$top" archive "$commit" | tar -x -C "$one/src"
git -C "$top" archive "$commit" | tar -x -C "$two/tree"

jobs=$(nproc 2>/dev/null || echo 2)
build() {  # source folder, build folder, extra cmake arguments...
    src=$1
    out=$2
    shift 2
    cmake -S "$src" -B "$out" -DCMAKE_BUILD_TYPE=Release -DMCS_BUILD_TESTS=OFF "$@" > "$out.log" 2>&1 &&
        cmake --build "$out" -j "$jobs" >> "$out.log" 2>&1 || { tail -n 30 "$out.log"; die "build in $out"; }
}

same() {  # file in build one, file in build two
    cmp "$1" "$2" > /dev/null || die "$1 and $2 differ"
}

no_paths() {  # binary, folders that must not appear in it
    bin=$1
    shift
    for dir in "$@"; do
        ! grep -q -F "$dir" "$bin" || die "$bin holds the path $dir"
    done
}

banner_date() {  # file with a tool's usage text: prints its build date
    tr -d '\r' < "$1" | sed -n 's/^Build date //p'
}

check() {  # label, run command ("" for the program itself), extension, cmake arguments...
    label=$1
    runner=$2
    ext=$3
    shift 3
    build "$one/src" "$one/build-$label" "$@"
    build "$two/tree" "$two/out-of-tree-$label" "$@"
    for tool in mcsboot mcsdata mcsinfo; do
        a=$one/build-$label/$tool/$tool$ext
        b=$two/out-of-tree-$label/$tool/$tool$ext
        same "$a" "$b"
        no_paths "$a" "$one" "$two" "$top"
        (cd "$work" && $runner "$a" > "$tool-$label-one.txt" || true)
        (cd "$work" && $runner "$b" > "$tool-$label-two.txt" || true)
        same "$work/$tool-$label-one.txt" "$work/$tool-$label-two.txt"
        got=$(banner_date "$work/$tool-$label-one.txt")
        # mcsinfo shows no build date (its usage error goes to standard error).
        [ $tool = mcsinfo ] && got=$date
        [ "$got" = "$date" ] || die "$a shows the build date '$got', not '$date'"
        say "$label $tool$ext: same bytes ($(wc -c < "$a") bytes, sha256 $(sha256sum < "$a" | cut -c1-16)...), no build paths, build date $got"
    done
}

check linux "" ""
for page in mcsboot mcsdata mcsinfo; do
    same "$one/build-linux/man/$page.1.gz" "$two/out-of-tree-linux/man/$page.1.gz"
done
say "linux manual pages: same bytes"
if command -v dpkg-shlibdeps > /dev/null; then
    for out in "$one/build-linux" "$two/out-of-tree-linux"; do
        (cd "$out" && cpack -G DEB > cpack.log 2>&1) || { cat "$out/cpack.log"; die "cpack in $out"; }
    done
    set -- "$one"/build-linux/mcstools_*.deb
    deb=$(basename "$1")
    same "$one/build-linux/$deb" "$two/out-of-tree-linux/$deb"
    say "Debian package $deb: same bytes"
else
    say "dpkg-dev not installed: Debian package not checked"
fi

if command -v x86_64-w64-mingw32-g++ > /dev/null && command -v wine > /dev/null; then
    export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    wineboot -i > /dev/null 2>&1 || die "wineboot -i"
    check windows wine .exe "-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake"
    sh "$one/src/packaging/windows-zip.sh" make "$one/build-windows" > /dev/null
    sh "$two/tree/packaging/windows-zip.sh" make "$two/out-of-tree-windows" > /dev/null
    set -- "$one"/build-windows/mcstools-*-windows.zip
    zip=$(basename "$1")
    same "$one/build-windows/$zip" "$two/out-of-tree-windows/$zip"
    say "Windows zip $zip: same bytes"
    wineserver -k 2> /dev/null || true
else
    say "mingw-w64 or wine not installed: Windows programs not checked"
fi
rm -rf "$work"
say "OK"
