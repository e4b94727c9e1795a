#!/usr/bin/env bash
# The layer check: the tree as it stands passes, and a copy of it with one forbidden include
# planted fails, for each kind of fault, naming the file and line of the planted include.
set -euo pipefail
top=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$top/scripts/check-layers" "$top" >/dev/null || { echo "the tree itself fails the layer check"; exit 1; }

plants=(
  'score/NoteReader.cpp|#include "app/NuvDlg.h"'
  'render/Repeats.cpp|#include "platform/Format.h"'
  'res/Icon.cpp|#include "app/Nuv.h"'
  'platform/Dialog.cpp|#include "res/Resource.h"'
  'app/NuvDlg.cpp|#include <QWidget>'
  'app/Nuv.cpp|#include <fluidsynth.h>'
  'cli/Play.cpp|#include "platform/qt/QtWindowSystem.h"'
  'platform/qt/QtWindowSystem.cpp|#include "app/NuvDlg.h"'
  'tests/measure_scanner_test.cpp|#include "support/NuvTest.h"'
)
for plant in "${plants[@]}"; do
  file=${plant%%|*}
  include=${plant#*|}
  rm -rf "$work/tree"
  mkdir "$work/tree"
  for folder in score render res platform app cli tests bench fuzz; do
    [ -d "$top/$folder" ] && cp -r "$top/$folder" "$work/tree/$folder"
  done
  echo "$include" >>"$work/tree/$file"
  line=$(wc -l <"$work/tree/$file")
  if output=$("$top/scripts/check-layers" "$work/tree"); then
    echo "planted in $file, passes: $include"
    exit 1
  fi
  grep -q "^$file:$line: " <<<"$output" || { echo "planted in $file, not named: $output"; exit 1; }
done
echo "layer check: the tree passes, ${#plants[@]} planted includes fail"
