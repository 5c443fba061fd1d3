#!/bin/sh
# Checks the manual pages man/*.1 and man/*.5 as written: each has the
# sections a reader looks for (a program's page those of a program, the
# files' page those of a file format), and man (at 80 columns) and groff
# render it without a warning.
# Usage: check-man.sh [PAGE...]   (default: all pages in man/)
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || set -- "$top"/man/*.1 "$top"/man/*.5

say() { echo "check-man: $*"; }
die() { say "FAILED: $*"; exit 1; }

command -v groff > /dev/null || die "groff is not installed (apt-get install groff-base)"
for page in "$@"; do
    case $page in
    *.5) sections="NAME DESCRIPTION SEE_ALSO" ;;
    *) sections="NAME SYNOPSIS DESCRIPTION OPTIONS INPUT_FILES EXIT_STATUS FILES EXAMPLES NOTES SEE_ALSO" ;;
    esac
    for section in $sections; do
        title=$(echo "$section" | tr _ ' ')
        grep -q -x "\.SH $title" "$page" || die "$page has no section $title"
    done
    warnings=$(groff -t -man -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || die "groff -ww $page warns: $warnings"
    if command -v man > /dev/null; then
        warnings=$( { MANWIDTH=80 man --warnings -l "$page" > /dev/null; } 2>&1)
        [ -z "$warnings" ] || die "man -l $page warns: $warnings"
    fi
    say "$(basename "$page"): all sections, rendered without warnings"
done
