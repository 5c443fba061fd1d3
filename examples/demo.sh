#!/bin/sh
# Runs both tools on the sample files in a scratch folder, demo/, and leaves
# the new MCS files there: demo/boot.mcs, demo/data-swapped.mcs, demo/data-noswap.mcs.
# The map and the page of demo/boot.mcs go to docs/map-example.svg and
# docs/page-example.html, which the README shows.
set -eu
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
case $build in /*) ;; *) build=$top/$build ;; esac
rm -rf "$top/demo"
mkdir "$top/demo"
cp "$top/examples/prom.mcs" "$top/examples/boot.mem" "$top/examples/userdata.txt" "$top/demo/"
cd "$top/demo"

run() {
    echo "\$ $*"
    status=0
    "$@" || status=$?
    echo
    echo "(exit status $status)"
    echo
}

run "$build/mcsboot/mcsboot" boot.mem prom.mcs boot.mcs
run "$build/mcsdata/mcsdata" userdata.txt prom.mcs data-swapped.mcs
run "$build/mcsdata/mcsdata" userdata.txt prom.mcs data-noswap.mcs -noswap

echo "The last records of demo/boot.mcs:"
tail -n 8 boot.mcs
echo "The last records of demo/data-noswap.mcs:"
tail -n 3 data-noswap.mcs

echo
run "$build/mcsinfo/mcsinfo" --map map-example.svg --html page-example.html boot.mcs
mkdir -p "$top/docs"
cp map-example.svg page-example.html "$top/docs/"
echo "The map and the page of demo/boot.mcs: docs/map-example.svg, docs/page-example.html"
