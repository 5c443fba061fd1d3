#!/bin/sh
# The Windows zip, for users who have no man: the programs of the Windows
# build, their manual pages as HTML (rendered by mandoc from the same man/*.1
# as the Linux manual), the README and CALLING.txt (how to call the tools
# from a batch file or PowerShell, in CR LF), all in one folder
# mcstools-VERSION-windows/ of WIN_BUILD/mcstools-VERSION-windows.zip.
#   windows-zip.sh make WIN_BUILD    builds the zip (make windows)
#   windows-zip.sh check WIN_BUILD   checks it (make test-windows): the file
#       list exactly, each page well-formed HTML with every section of its
#       source, the programs the same bytes as the built ones
# The programs are the manual pages: each man/NAME.1 is a program NAME, built
# as WIN_BUILD/NAME/NAME.exe. A built program without a page is an error.
set -eu

mode=${1:?usage: windows-zip.sh make|check WIN_BUILD}
win=${2:?usage: windows-zip.sh make|check WIN_BUILD}
top=$(cd "$(dirname "$0")/.." && pwd)
case $win in /*) ;; *) win=$top/$win ;; esac

say() { echo "windows-zip: $*"; }
die() { say "FAILED: $*"; exit 1; }

[ -f "$win/CMakeCache.txt" ] || die "$win is not a build folder (run make windows)"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$win/CMakeCache.txt")
[ -n "$version" ] || die "no project version in $win/CMakeCache.txt"
name=mcstools-$version-windows
zip=$win/$name.zip

programs=$(for page in "$top"/man/*.1; do basename "$page" .1; done)
[ -n "$programs" ] || die "no manual pages in man/"
# Every program of the Windows build has its page, so none is left out.
for exe in "$win"/*/*.exe; do
    [ -f "$exe" ] || continue
    p=$(basename "$exe" .exe)
    echo "$programs" | grep -q -x "$p" || die "$exe has no manual page man/$p.1"
done

render() {  # page output: the page as HTML, without a warning
    mandoc -T html -W warning,stop "$1" > "$2" || die "mandoc warns about $1"
}

# The names in the zip, in order.
contents() {
    for f in CALLING.txt README.md; do echo "$name/$f"; done
    for p in $programs; do echo "$name/$p.exe"; echo "$name/$p.html"; done
}

stage=$win/zip
rm -rf "$stage"
mkdir -p "$stage/$name"
trap 'rm -rf "$stage"' EXIT INT TERM

if [ "$mode" = make ]; then
    command -v mandoc > /dev/null || die "mandoc is not installed (apt-get install mandoc)"
    command -v zip > /dev/null || die "zip is not installed (apt-get install zip)"
    for p in $programs; do
        [ -f "$win/$p/$p.exe" ] || die "$win/$p/$p.exe is missing (the page man/$p.1 has no Windows program)"
        cp "$win/$p/$p.exe" "$stage/$name/"
        render "$top/man/$p.1" "$stage/$name/$p.html"
    done
    cp "$top/README.md" "$stage/$name/"
    sed 's/$/\r/' "$top/packaging/windows/CALLING.txt" > "$stage/$name/CALLING.txt"
    # One time stamp for every entry (the commit's, or SOURCE_DATE_EPOCH):
    # two builds of one commit give the same zip.
    epoch=${SOURCE_DATE_EPOCH:-$(git -C "$top" log -1 --format=%ct 2>/dev/null || date +%s)}
    find "$stage/$name" -exec touch -d "@$epoch" {} +
    rm -f "$zip"
    (cd "$stage" && contents | TZ=UTC zip -q -X -D "$zip" -@) || die "zip failed"
    say "$zip: $(contents | wc -l) files"
    exit 0
fi

[ "$mode" = check ] || die "unknown mode $mode"
for tool in unzip xmllint mandoc; do
    command -v $tool > /dev/null || die "$tool is not installed"
done
[ -f "$zip" ] || die "$zip is missing (run make windows)"
unzip -tq "$zip" > /dev/null || die "unzip -t finds $zip damaged"
listed=$(unzip -Z1 "$zip" | LC_ALL=C sort)
expected=$(contents | LC_ALL=C sort)
[ "$listed" = "$expected" ] || die "$zip holds
$listed
and should hold exactly
$expected"
(cd "$stage" && unzip -q "$zip") || die "cannot unpack $zip"
got=$stage/$name
for p in $programs; do
    cmp -s "$got/$p.exe" "$win/$p/$p.exe" || die "$p.exe in the zip is not the built $win/$p/$p.exe"
    html=$got/$p.html
    xmllint --noout "$html" 2> "$stage/xmllint.log" || die "$p.html does not parse: $(cat "$stage/xmllint.log")"
    title=$(echo "$p" | tr '[:lower:]' '[:upper:]')
    grep -q "<title>$title(1)</title>" "$html" || die "$p.html has not the title $title(1)"
    sed -n 's/^\.SH //p' "$top/man/$p.1" | tr -d '"' | while read -r section; do
        id=$(echo "$section" | tr ' ' _)
        grep -q "<h1 class=\"Sh\" id=\"$id\">" "$html" || die "$p.html has no section $section"
    done
    render "$top/man/$p.1" "$stage/fresh.html"
    cmp -s "$html" "$stage/fresh.html" || die "$p.html is not the page man/$p.1 as it stands (rebuild: make windows)"
done
cmp -s "$got/README.md" "$top/README.md" || die "README.md in the zip is not the README"
sed 's/$/\r/' "$top/packaging/windows/CALLING.txt" | cmp -s - "$got/CALLING.txt" ||
    die "CALLING.txt in the zip is not packaging/windows/CALLING.txt in CR LF"
say "$zip: $(echo "$expected" | wc -l) files as listed; programs as built; $(echo $programs | wc -w) manual pages parse, with all their sections"
