#!/bin/sh
# Records a bench run's figures in the tracked results file: the run's
# results take the place of everything above the heading
# "## Earlier runs and other measurements" of the recorded file; that heading
# and what follows it (the measurements kept by hand) stay as they are.
#   bench/record.sh RESULTS RECORDED
set -eu
results=${1:?usage: record.sh RESULTS RECORDED}
recorded=${2:?usage: record.sh RESULTS RECORDED}
heading='## Earlier runs and other measurements'

kept=$(mktemp)
trap 'rm -f "$kept"' EXIT
if [ -f "$recorded" ]; then
    awk -v h="$heading" '$0 == h { on = 1 } on' "$recorded" >"$kept"
fi
{
    cat "$results"
    if [ -s "$kept" ]; then
        echo
        cat "$kept"
    fi
} >"$recorded.new"
mv "$recorded.new" "$recorded"
