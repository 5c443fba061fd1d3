#!/bin/sh
# Checks an installed bash completion: bash-completion's loader finds it for
# each program by the command's name under DATADIR/bash-completion/completions
# (as an interactive bash loads it on the first Tab), and it offers what it
# should with the installed programs (tests/completion.sh).
#   packaging/check-completion.sh DATADIR BINDIR
set -eu

datadir=${1:?usage: check-completion.sh DATADIR BINDIR}
bindir=${2:?usage: check-completion.sh DATADIR BINDIR}
top=$(cd "$(dirname "$0")/.." && pwd)
loader=/usr/share/bash-completion/bash_completion

say() { echo "check-completion: $*"; }
die() { say "FAILED: $*"; exit 1; }

[ -f "$loader" ] || die "$loader is missing (apt-get install bash-completion)"
for program in mcsboot mcsdata mcsinfo; do
    registered=$(XDG_DATA_DIRS=$datadir BASH_COMPLETION_USER_DIR=/nonexistent bash -c \
        '. "$1" && __load_completion "$2" && complete -p "$2"' sh "$loader" "$program" 2>&1) ||
        die "bash-completion does not load a completion for $program from $datadir: $registered"
    [ "$registered" = "complete -F _mcstools_complete $program" ] ||
        die "bash-completion loads for $program: $registered"
done
say "bash-completion loads the completion of all three from $datadir/bash-completion/completions"

for program in mcsboot mcsdata; do
    cmp -s "$datadir/bash-completion/completions/$program" "$datadir/bash-completion/completions/mcsinfo" ||
        die "the installed completion of $program is not the same file as mcsinfo's"
done
bash "$top/tests/completion.sh" "$datadir/bash-completion/completions/mcsinfo" \
    "$bindir/mcsinfo" "$bindir/mcsboot" "$bindir/mcsdata" "$top/README.md" ||
    die "the installed completion"
say "OK"
