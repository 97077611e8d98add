#!/usr/bin/env bash
# Every C export of the library is declared in include/quennex.h: builds a
# C11 file, from the library's own export list, that includes only the
# header and takes the address of each export. An export the header misses
# (or declares differently enough to be unusable) fails the compile.
# Usage: c_header_check.sh <library> <source dir> <C compiler> <work dir>
set -euo pipefail
library=$1 source_dir=$2 cc=$3 work=$4
mkdir -p "$work"
names=$(nm -D --defined-only "$library" | awk '{print $3}' | sed 's/@.*//' |
  grep -Ev '(_4|_12)$|^xlAuto|^xlAddInManagerInfo|^SetExcel12EntryPt$|^QnSetExcel4EntryPt$|^QnHost' | sort -u)
count=$(printf '%s\n' "$names" | grep -c .)
if [ "$count" -lt 100 ]; then echo "only $count C exports found in $library"; exit 1; fi
c_file=$work/c_header_check.c
{
  echo '#include "include/quennex.h"'
  echo 'typedef void (*qn_any_entry)(void);'
  echo 'const qn_any_entry qn_every_export[] = {'
  printf '%s\n' "$names" | sed 's/.*/    (qn_any_entry)\&&,/'
  echo '};'
} >"$c_file"
"$cc" -std=c11 -pedantic -Wall -Wextra -Werror -I "$source_dir" -c "$c_file" -o "$work/c_header_check.o"
echo "$count C exports declared in include/quennex.h"
