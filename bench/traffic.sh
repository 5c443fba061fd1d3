#!/bin/sh
# The file traffic of an mcsboot run without its work: the sync word check
# reads the image and writes its data digits to a working file of twice the
# image's data bytes, reads that back and removes it; the merge reads the
# image again and writes the new MCS file. Run in bench/work/run.
#   traffic.sh IMAGE DATA_MIB
set -e
dd if="$1" of=/dev/null bs=256k status=none
dd if=/dev/zero of=traffic_check.txt bs=256k count=$(($2 * 8)) status=none
dd if=traffic_check.txt of=/dev/null bs=256k status=none
rm -f traffic_check.txt
dd if="$1" of=traffic.mcs bs=256k status=none
