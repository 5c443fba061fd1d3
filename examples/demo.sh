#!/bin/sh
# Runs the three tools on the sample files in a scratch folder, demo/, and
# leaves the new MCS files there: demo/boot.mcs, demo/data-swapped.mcs,
# demo/data-noswap.mcs, and the map and the page of demo/boot.mcs:
# demo/map-example.svg, demo/page-example.html.
# Its own lines end in CR LF, as the tools' do, so that demo.cmd of the
# Windows zip prints the same bytes (make test-windows compares them).
# Usage: demo.sh [BUILD [FOLDER]]: the tools of BUILD (default build), the
# scratch folder FOLDER (default demo/ of the source tree) made afresh.
set -eu
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
case $build in /*) ;; *) build=$top/$build ;; esac
demo=${2:-$top/demo}
rm -rf "$demo"
mkdir "$demo"
cp "$top/examples/prom.mcs" "$top/examples/boot.mem" "$top/examples/userdata.txt" "$demo/"
cd "$demo"

line() { printf '%s\r\n' "$*"; }

run() {  # tool, arguments...
    tool=$1
    shift
    line "\$ $tool $*"
    status=0
    "$build/$tool/$tool" "$@" || status=$?
    line
    line "(exit status $status)"
    line
}

run mcsboot boot.mem prom.mcs boot.mcs
run mcsdata userdata.txt prom.mcs data-swapped.mcs
run mcsdata userdata.txt prom.mcs data-noswap.mcs -noswap

line "The last records of demo/boot.mcs:"
tail -n 8 boot.mcs
line "The last records of demo/data-noswap.mcs:"
tail -n 3 data-noswap.mcs

line
run mcsinfo --map map-example.svg --html page-example.html boot.mcs
line "The map and the page of demo/boot.mcs: demo/map-example.svg, demo/page-example.html"
