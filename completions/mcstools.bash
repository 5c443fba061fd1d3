# Bash completion for mcsboot, mcsdata and mcsinfo. Installed once for each
# program under share/bash-completion/completions/ (bash-completion loads it
# by the command's name); every copy registers all three. Plain bash: it
# needs nothing of the bash-completion package.
#
# The options of each program, one a line: NAME for an option alone,
# NAME=file for one whose value is a file name, NAME=text for one whose value
# is anything else (nothing is offered for it). tests/completion.sh holds
# these tables against the programs' usage texts.

_mcstools_options_mcsinfo=(
    --sync=text
    --prom-size=text
    --search-from=text
    --json
    --verify-boot=file
    --verify-data=file
    --noswap
    --extract-boot=file
    --map=file
    --html=file
    --zoom-scale=text
    --help
    --version
)
_mcstools_options_mcsboot=(
    --at=text
    --align=text
)
# -noswap and -debug are words in their own places (4th and 5th) more than
# options, but they are what a user types there.
_mcstools_options_mcsdata=(
    --at=text
    --align=text
    -noswap
    -debug
)

# The file names that a program takes in its own places: mcsinfo its image,
# mcsboot and mcsdata their three files (what follows them is a sync word or
# a flag).
_mcstools_files_mcsinfo=1
_mcstools_files_mcsboot=3
_mcstools_files_mcsdata=3

# The kind of option NAME of the program: alone, file or text; empty when it
# is no option of the program.
_mcstools_kind() {
    local program=$1 name=$2 entry
    local -n options=_mcstools_options_$program
    for entry in "${options[@]}"; do
        case $entry in
        "$name") echo alone; return ;;
        "$name"=*) echo "${entry#*=}"; return ;;
        esac
    done
}

_mcstools_offer_files() {
    compopt -o filenames 2>/dev/null
    local IFS=$'\n'
    COMPREPLY=($(compgen -f -- "$1"))
}

_mcstools_complete() {
    local program=${1##*/} cur=${COMP_WORDS[COMP_CWORD]}
    local prev= before= i
    ((COMP_CWORD >= 1)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    ((COMP_CWORD >= 2)) && before=${COMP_WORDS[COMP_CWORD - 2]}
    COMPREPLY=()
    case $program in mcsinfo | mcsboot | mcsdata) ;; *) return 0 ;; esac

    # The value of an option, as --opt VALUE or --opt=VALUE (bash splits the
    # latter at the = into three words).
    local option=
    if [[ $cur == "=" ]]; then
        option=$prev cur=
    elif [[ $prev == "=" ]]; then
        option=$before
    elif [[ $prev == -* ]]; then
        option=$prev
    fi
    if [[ -n $option ]]; then
        case $(_mcstools_kind "$program" "$option") in
        file) _mcstools_offer_files "$cur"; return 0 ;;
        text) return 0 ;;
        esac
    fi

    # Count the file names given so far: every word that is no option and
    # no option's value.
    local files=0 word kind
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $word == "=" ]]; then
            continue
        elif [[ $word == -* && $word != - ]]; then
            kind=$(_mcstools_kind "$program" "$word")
            [[ ($kind == file || $kind == text) && ${COMP_WORDS[i + 1]} != "=" ]] && ((i++))
        elif [[ ${COMP_WORDS[i - 1]} != "=" ]]; then
            ((files++))
        fi
    done

    local -n options=_mcstools_options_$program
    local -n wanted=_mcstools_files_$program
    local names=() entry
    for entry in "${options[@]}"; do names+=("${entry%%=*}"); done
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "${names[*]}" -- "$cur"))
    elif ((files < wanted)); then
        _mcstools_offer_files "$cur"
    elif [[ $program == mcsdata ]]; then
        # After its three files mcsdata takes -noswap, then -debug.
        COMPREPLY=($(compgen -W "${names[*]}" -- "$cur"))
    fi
    return 0
}

complete -F _mcstools_complete mcsinfo mcsboot mcsdata
