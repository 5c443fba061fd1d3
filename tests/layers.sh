#!/bin/sh
# Which folder may include which (CONTRIBUTING.md, the table "Which folder
# may include which"): every #include "..." of the programs' sources is held
# against it. A header named without a folder is one of common/.
#   tests/layers.sh SOURCE_DIR
set -eu
top=${1:?usage: layers.sh SOURCE_DIR}
cd "$top"

allowed() {  # folder -> the folders its files may include
    case $1 in
    common) echo "common" ;;
    intelhex | appended) echo "common $1" ;;
    mcsboot | mcsdata | mcsinfo) echo "common intelhex appended $1" ;;
    esac
}

bad=0
for dir in common intelhex appended mcsboot mcsdata mcsinfo; do
    ok=$(allowed "$dir")
    for f in "$dir"/*.cpp "$dir"/*.h; do
        [ -f "$f" ] || continue
        for inc in $(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$f"); do
            case $inc in
            */*) to=${inc%%/*} ;;
            *) to=common ;;
            esac
            case " $ok " in
            *" $to "*) ;;
            *)
                echo "layers: $f includes $inc: $dir/ may include only $ok"
                bad=1
                ;;
            esac
            if [ "$to" = common ] && [ ! -f "common/${inc#common/}" ]; then
                echo "layers: $f includes $inc, which is no header of common/"
                bad=1
            fi
        done
    done
done
[ $bad = 0 ] && echo "layers: every include of the programs' sources keeps to the table"
exit $bad
