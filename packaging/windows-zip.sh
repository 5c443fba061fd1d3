#!/bin/sh
# The Windows zip, for users who have no man and no make: all in one folder
# mcstools-VERSION-windows/ of WIN_BUILD/mcstools-VERSION-windows.zip,
#   mcsboot.exe mcsdata.exe mcsinfo.exe   the programs of the Windows build
#   mcsboot.html ... manual.css           their manual pages, rendered by
#       mandoc from the same man/*.1 as the Linux manual, the pages named in
#       SEE ALSO linked, and in mcsinfo.html the map of the samples
#       (map-example.svg, docs/ of the source tree)
#   mcstools.html                         the page of the files, man/*.5
#   index.html                            links the pages, the README, the
#       map and the page of the samples and the licence
#   page-example.html                     the page of the samples (docs/)
#   LICENSE.txt                           LICENSE, in CR LF
#   README.txt CALLING.txt                for Windows users, in CR LF
#   build.cmd demo.cmd                    a build step and the demo, in CR LF
#   examples/                             the samples of examples/
# (packaging/windows/ holds the sources of the files that are not built).
#   windows-zip.sh make WIN_BUILD    builds the zip (make windows)
#   windows-zip.sh check WIN_BUILD   checks it (make test-windows): the file
#       list exactly, each file what it is made from, each page well-formed
#       HTML with every section of its source, every link and every file
#       that README.txt and CALLING.txt name found inside the zip
# The programs are the manual pages: each man/NAME.1 is a program NAME, built
# as WIN_BUILD/NAME/NAME.exe. A built program without a page is an error.
set -eu

mode=${1:?usage: windows-zip.sh make|check WIN_BUILD}
win=${2:?usage: windows-zip.sh make|check WIN_BUILD}
top=$(cd "$(dirname "$0")/.." && pwd)
case $win in /*) ;; *) win=$top/$win ;; esac
src=$top/packaging/windows

say() { echo "windows-zip: $*"; }
die() { say "FAILED: $*"; exit 1; }

[ -f "$win/CMakeCache.txt" ] || die "$win is not a build folder (run make windows)"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$win/CMakeCache.txt")
[ -n "$version" ] || die "no project version in $win/CMakeCache.txt"
name=mcstools-$version-windows
zip=$win/$name.zip

programs=$(for page in "$top"/man/*.1; do basename "$page" .1; done)
[ -n "$programs" ] || die "no manual pages in man/"
# The pages of the files (section 5): rendered and linked as the programs' are.
filepages=$(for page in "$top"/man/*.5; do [ -f "$page" ] && basename "$page" .5; done)
# Every program of the Windows build has its page, so none is left out.
for exe in "$win"/*/*.exe; do
    [ -f "$exe" ] || continue
    p=$(basename "$exe" .exe)
    echo "$programs" | grep -q -x "$p" || die "$exe has no manual page man/$p.1"
done

texts="README.txt CALLING.txt build.cmd demo.cmd"
samples="boot.mem prom.mcs userdata.txt"

# The names in the zip, in order.
contents() {
    for f in index.html LICENSE.txt $texts manual.css map-example.svg page-example.html; do echo "$name/$f"; done
    for p in $programs; do echo "$name/$p.exe"; echo "$name/$p.html"; done
    for p in $filepages; do echo "$name/$p.html"; done
    for f in $samples; do echo "$name/examples/$f"; done
}

# link_pages SELF: each NAME(1) of another program and NAME(5) of a page of
# the files becomes a link to its page.
link_pages() {
    script=
    for other in $programs; do
        [ "$other" = "$1" ] && continue
        script="$script s|<b>$other</b>(1)|<a href=\"$other.html\"><b>$other</b>(1)</a>|g;"
    done
    for other in $filepages; do
        [ "$other" = "$1" ] && continue
        script="$script s|<b>$other</b>(5)|<a href=\"$other.html\"><b>$other</b>(5)</a>|g;"
    done
    sed "$script"
}

# map_figure: the map of the samples behind the first paragraph of the
# section MAP AND PAGE, where a page has one.
map_figure() {
    awk '
        /<h1 class="Sh" id="MAP_AND_PAGE">/ { section = 1 }
        { print }
        section == 1 && /<\/p>$/ {
            print "<figure class=\"map\">"
            print "  <a href=\"map-example.svg\"><img src=\"map-example.svg\" alt=\"The map of examples\\prom.mcs with the boot image of examples\\boot.mem behind it\"/></a>"
            print "  <figcaption>The map of the samples: examples\\prom.mcs with the boot image of examples\\boot.mem behind it, as demo.cmd draws it (demo\\map-example.svg).</figcaption>"
            print "</figure>"
            section = 2
        }'
}

render() {  # page output: the page as HTML, without a warning
    p=$(basename "$1")
    p=${p%.*}
    mandoc -T html -O style=manual.css -W warning,stop "$1" > "$2.mandoc" || die "mandoc warns about $1"
    link_pages "$p" < "$2.mandoc" | map_figure > "$2"
    rm -f "$2.mandoc"
}

crlf() { sed 's/$/\r/'; }
versioned() { sed "s/@VERSION@/$version/g" "$1"; }

# make_tree FOLDER: the files of the zip, from their sources.
make_tree() {
    out=$1
    mkdir -p "$out/examples"
    for p in $programs; do
        render "$top/man/$p.1" "$out/$p.html"
    done
    for p in $filepages; do
        render "$top/man/$p.5" "$out/$p.html"
    done
    versioned "$src/index.html" > "$out/index.html"
    for f in $texts; do versioned "$src/$f" | crlf > "$out/$f"; done
    cp "$src/manual.css" "$out/"
    cp "$top/docs/map-example.svg" "$top/docs/page-example.html" "$out/"
    crlf < "$top/LICENSE" > "$out/LICENSE.txt"
    for f in $samples; do cp "$top/examples/$f" "$out/examples/"; done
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
    done
    make_tree "$stage/$name"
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
fresh=$stage/fresh
make_tree "$fresh"
for p in $programs; do
    cmp -s "$got/$p.exe" "$win/$p/$p.exe" || die "$p.exe in the zip is not the built $win/$p/$p.exe"
done
(cd "$fresh" && find . -type f) | while read -r f; do
    cmp -s "$got/$f" "$fresh/$f" || die "${f#./} in the zip is not what its source gives as it stands (rebuild: make windows)"
done

pages=
for f in index.html $(for p in $programs $filepages; do echo "$p.html"; done); do
    xmllint --noout "$got/$f" 2> "$stage/xmllint.log" || die "$f does not parse: $(cat "$stage/xmllint.log")"
    grep -q '<link rel="stylesheet" href="manual.css"' "$got/$f" || die "$f does not take the style sheet manual.css"
    pages="$pages $f"
done
for page in $(for p in $programs; do echo "$p.1"; done) $(for p in $filepages; do echo "$p.5"; done); do
    p=${page%.*} n=${page##*.}
    html=$got/$p.html
    title=$(echo "$p" | tr '[:lower:]' '[:upper:]')
    grep -q "<title>$title($n)</title>" "$html" || die "$p.html has not the title $title($n)"
    sed -n 's/^\.SH //p' "$top/man/$page" | tr -d '"' | while read -r section; do
        id=$(echo "$section" | tr ' ' _)
        grep -q "<h1 class=\"Sh\" id=\"$id\">" "$html" || die "$p.html has no section $section"
    done
    # SEE ALSO links every other page; index.html links them all.
    see_also=$(sed -n '/id="SEE_ALSO"/,/<\/section>/p' "$html")
    for other in $programs $filepages; do
        [ "$other" = "$p" ] && continue
        echo "$see_also" | grep -q "<a href=\"$other.html\">" || die "SEE ALSO of $p.html does not link $other.html"
    done
    grep -q "<a href=\"$p.html\">" "$got/index.html" || die "index.html does not link $p.html"
done
for f in README.txt CALLING.txt LICENSE.txt map-example.svg page-example.html; do
    grep -q "<a href=\"$f\">" "$got/index.html" || die "index.html does not link $f"
done
grep -q '<img src="map-example.svg"' "$got/mcsinfo.html" || die "mcsinfo.html does not show the map of the samples"

# Every link of every page, and every style sheet, leads to a file of the
# zip, and a #fragment to an id in it: nothing is fetched from elsewhere.
for f in $pages; do
    xmllint --xpath '//@href | //@src' "$got/$f" 2> /dev/null | tr ' ' '\n' |
        sed -n 's/^\(href\|src\)="\(.*\)"$/\2/p' | while read -r link; do
            case $link in
            *:*) die "$f links $link, outside the zip" ;;
            "#"*) target=$f ;;
            *) target=${link%%#*} ;;
            esac
            [ -e "$got/$target" ] || die "$f links $link: there is no $target in the zip"
            case $link in
            *"#"*)
                id=${link#*#}
                grep -q "id=\"$id\"" "$got/$target" || die "$f links $link: $target has no id $id"
                ;;
            esac
        done
done
links=$(for f in $pages; do xmllint --xpath '//@href | //@src' "$got/$f" 2> /dev/null | tr ' ' '\n' | grep -c '='; done |
    awk '{ n += $1 } END { print n }')

# The files that README.txt and CALLING.txt name for the reader to open or
# run, in their text (indented lines are examples, with files of the user's).
for f in README.txt CALLING.txt; do
    grep -v '^    ' "$got/$f" | grep -o '[A-Za-z0-9_-][A-Za-z0-9_.-]*\.\(html\|cmd\|css\|svg\|exe\)\>' | sort -u | while read -r named; do
        [ -e "$got/$named" ] || die "$f names $named, which is not in the zip"
    done
done
say "$zip: $(echo "$expected" | wc -l) files as listed and as their sources give them; programs as built; \
$(echo $programs $filepages | wc -w) manual pages and index.html parse, pages with all their sections and SEE ALSO linked; \
$links links, all inside the zip"
