#!/usr/bin/env bash
# The bash completion (completions/mcstools.bash or an installed copy of it):
# what it offers on a table of command lines, in a scratch folder of known
# files; and its option tables against the programs: mcsinfo's against
# `mcsinfo --help`, mcsboot's and mcsdata's against their usage texts and the
# README's synopsis lines, so that an option added to a program and not to
# the completion (or the other way round) fails here.
#   tests/completion.sh COMPLETION_FILE MCSINFO MCSBOOT MCSDATA README
set -uo pipefail

completion=$(realpath "${1:?usage: completion.sh COMPLETION_FILE MCSINFO MCSBOOT MCSDATA README}")
mcsinfo=$(realpath "$2") mcsboot=$(realpath "$3") mcsdata=$(realpath "$4") readme=$(realpath "$5")

bad=0
fail() { echo "completion: FAILED: $*"; bad=1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch prom.mcs boot.mem data.txt
mkdir out

# shellcheck source=/dev/null
source "$completion"
for program in mcsinfo mcsboot mcsdata; do
    [[ $(complete -p "$program" 2>/dev/null) == "complete -F _mcstools_complete $program" ]] ||
        fail "$program has no completion registered: $(complete -p "$program" 2>&1)"
done

# offered WORDS...: what the completion offers for the command line WORDS,
# the cursor in the last word, sorted, one line.
offered() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _mcstools_complete "$1" 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

files="boot.mem data.txt out prom.mcs"
# expected | command line (words separated by |, the last one being typed)
while IFS='#' read -r expected line; do
    [[ -z $line ]] && continue
    IFS='|' read -r -a words <<<"$line"
    [[ $line == *'|' ]] && words+=("")
    got=$(offered "${words[@]}")
    expected=${expected//FILES/$files}
    expected=$(echo $expected)
    [[ $got == "$expected" ]] || fail "'${words[*]}' offers '$got', not '$expected'"
done <<'CASES'
FILES                                 #mcsinfo|
prom.mcs                              #mcsinfo|pr
--verify-boot --verify-data --version #mcsinfo|--v
FILES                                 #mcsinfo|--map|
boot.mem                              #mcsinfo|--verify-boot|b
FILES                                 #mcsinfo|--html|=|
data.txt                              #mcsinfo|--verify-data|=|d
                                      #mcsinfo|--sync|
                                      #mcsinfo|--sync|=|9F
                                      #mcsinfo|--prom-size|
FILES                                 #mcsinfo|--json|
FILES                                 #mcsinfo|--sync|9F8FAFBF|
                                      #mcsinfo|prom.mcs|
FILES                                 #mcsinfo|prom.mcs|--map|
FILES                                 #mcsboot|
FILES                                 #mcsboot|boot.mem|prom.mcs|
                                      #mcsboot|boot.mem|prom.mcs|new.mcs|
FILES                                 #mcsdata|data.txt|
--align --at -debug -noswap           #mcsdata|data.txt|prom.mcs|new.mcs|
-debug                                #mcsdata|data.txt|prom.mcs|new.mcs|-noswap|-d
--align --at                          #mcsboot|--a
                                      #mcsboot|--at|
FILES                                 #mcsboot|--align|64K|
FILES                                 #mcsboot|--at|=|400000|boot.mem|prom.mcs|
FILES                                 #mcsboot|boot.mem|--align|64K|prom.mcs|
                                      #mcsboot|boot.mem|prom.mcs|--at|400000|new.mcs|
-noswap                               #mcsdata|--at|400000|data.txt|prom.mcs|new.mcs|-n
                                      #mcsinfo|--zoom-scale|
CASES

# table PROGRAM: the completion's options of PROGRAM, one a line, NAME for
# one alone, NAME VALUE for one with a value.
table() {
    local -n entries=_mcstools_options_$1
    local entry
    for entry in "${entries[@]}"; do
        case $entry in *=*) echo "${entry%%=*} VALUE" ;; *) echo "$entry" ;; esac
    done | sort
}

# mcsinfo --help lists each option on a line of its own: two blanks, the
# option, its value's placeholder if it takes one, then two blanks or more
# and its description, or the end of the line (the description below).
from_help=$("$mcsinfo" --help | sed -n 's/^  \(--[a-z-]*\)\( [^ ][^ ]*\)\{0,1\}\(  .*\)\{0,1\}$/\1\2/p' |
    sed 's/ .*/ VALUE/' | sort)
[[ -n $from_help ]] || fail "no options read from mcsinfo --help"
[[ $(table mcsinfo) == "$from_help" ]] ||
    fail "mcsinfo's completion table differs from mcsinfo --help:"$'\n'"$(diff <(table mcsinfo) <(echo "$from_help"))"

# mcsboot and mcsdata write their options in brackets, in the usage text
# and the README's synopsis lines: [-noswap], [--at ADDRESS | --align SIZE].
for program in mcsboot mcsdata; do
    tool=${!program}
    usage=$("$tool" | grep "^$program <")
    synopsis=$(grep "^$program [<[]" "$readme")
    [[ -n $usage && -n $synopsis ]] || fail "no synopsis line of $program in its usage text or the README"
    from_docs=$(printf '%s\n%s\n' "$usage" "$synopsis" | grep -o '\[-[^]]*\]' | tr -d '[]' |
        sed 's/ | /\n/g' | sed 's/ .*/ VALUE/' | sort -u)
    [[ $(table $program) == "$from_docs" ]] ||
        fail "$program's completion table differs from its usage text and README synopsis:"$'\n'"$(diff <(table $program) <(echo "$from_docs"))"
done

[[ $bad == 0 ]] && echo "completion: every case offers what it should; the option tables match the programs"
exit $bad
