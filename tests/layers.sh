#!/bin/sh
# Which folder may include which: the table "Which folder may include which"
# of CONTRIBUTING.md, read from there, and every #include "..." of the
# sources held against it. A header named without a folder is one of
# common/. A row names its folders in its first column and what they may
# include in the second: folders, "its own" (the folder itself), or "any"
# (not checked). Every folder that holds sources must have a row. Within
# common/, every file stands on a level of the list below the table and
# includes only lower levels.
#   tests/layers.sh SOURCE_DIR
set -eu
top=${1:?usage: layers.sh SOURCE_DIR}
cd "$top"

# Folder names in backticks, "mcsinfo/read/" as mcsinfo/read.
folders() { grep -o '`[a-z_/]*/`' | tr -d '`' | sed 's|/$||' | tr '\n' ' '; }

rules=$(awk -F'|' '
    /^\| folder \| may include \|$/ { inside = 1; next }
    inside && !/^\|/ { exit }
    inside && $2 !~ /^-+$/ { print $2 "|" $3 }
' CONTRIBUTING.md)
[ -n "$rules" ] || { echo "layers: no table \"| folder | may include |\" in CONTRIBUTING.md"; exit 1; }

bad=0
checked=""
anywhere=""
while IFS='|' read -r from to; do
    for dir in $(echo "$from" | folders); do
        checked="$checked $dir"
        case $to in *any*)
            anywhere="$anywhere $dir"
            continue
            ;;
        esac
        ok=$(echo "$to" | folders)
        case $to in *"its own"*) ok="$ok$dir" ;; esac
        for f in "$dir"/*.cpp "$dir"/*.h; do
            [ -f "$f" ] || continue
            for inc in $(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$f"); do
                case $inc in
                */*) to_dir=${inc%/*} ;;
                *) to_dir=common ;;
                esac
                case " $ok " in
                *" $to_dir "*) ;;
                *)
                    echo "layers: $f includes $inc: $dir/ may include only $ok"
                    bad=1
                    ;;
                esac
                if [ "$to_dir" = common ] && [ ! -f "common/${inc#common/}" ]; then
                    echo "layers: $f includes $inc, which is no header of common/"
                    bad=1
                fi
            done
        done
    done
done <<EOR
$rules
EOR

# The levels of common/: "1. `failure`, `hex`, ..." under the paragraph
# "Within `common/` ...", up to the next blank line after them.
levels=$(awk '
    /^Within `common\/`/ { inside = 1 }
    inside && /^[0-9]+\. / { n = $1 + 0; gsub(/[`,]/, ""); for (i = 2; i <= NF; i++) { sub(/\.h$/, "", $i); print $i "=" n }; seen = 1; next }
    inside && seen && /^$/ { exit }
' CONTRIBUTING.md)
[ -n "$levels" ] || { echo "layers: no levels of common/ in CONTRIBUTING.md"; exit 1; }
level_of() { echo "$levels" | sed -n "s/^$1=//p"; }
for f in common/*.cpp common/*.h; do
    [ -f "$f" ] || continue
    name=${f#common/}
    name=${name%.*}
    own=$(level_of "$name")
    if [ -z "$own" ]; then
        echo "layers: $f stands on no level of common/ in CONTRIBUTING.md"
        bad=1
        continue
    fi
    for inc in $(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$f"); do
        inc=${inc#common/}
        other=${inc%.h}
        [ "$other" = "$name" ] && continue
        below=$(level_of "$other")
        if [ -z "$below" ] || [ "$below" -ge "$own" ]; then
            echo "layers: $f (level $own) includes $inc (level ${below:-none}): only lower levels"
            bad=1
        fi
    done
done

# Every folder that holds sources has a row of its own, but for the folders
# below one whose row is "any".
for dir in $(git ls-files '*.cpp' '*.h' 2>/dev/null | sed -n 's|^\(.*\)/[^/]*$|\1|p' | sort -u); do
    case " $checked " in *" $dir "*) continue ;; esac
    case " $anywhere " in *" ${dir%%/*} "*) continue ;; esac
    echo "layers: $dir/ holds sources but has no row in the table of CONTRIBUTING.md"
    bad=1
done
[ $bad = 0 ] && echo "layers: every include of the sources keeps to the table and common/'s levels in CONTRIBUTING.md"
exit $bad
