#!/usr/bin/env bash
# The layer check: the tree as it stands passes, and a copy of it with one forbidden include
# planted fails, for each kind of fault and at least once for each layer, naming the file and line
# of the planted include.
set -euo pipefail
top=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$top/scripts/check-layers" "$top" >/dev/null || { echo "the tree itself fails the layer check"; exit 1; }

plants=(
  'score/NoteReader.cpp|#include "app/NuvDlg.h"'
  'render/Repeats.cpp|#include "platform/Format.h"'
  'engrave/Planted.cpp|#include "render/Renderer.h"'
  'res/Icon.cpp|#include "app/Nuv.h"'
  'res/Icon.cpp|#include "platform/os/Settings.h"'
  'platform/Dialog.cpp|#include "res/Resource.h"'
  'platform/Dialog.cpp|#include "platform/os/TempFile.h"'
  'platform/os/TempFile.cpp|#include "platform/Wnd.h"'
  'platform/os/Settings.cpp|#include <QSettings>'
  'app/NuvDlg.cpp|#include <QWidget>'
  'app/Nuv.cpp|#include <fluidsynth.h>'
  'app/ScoreRead.cpp|#include <pugixml.hpp>'
  'app/Playback.cpp|#include "platform/mci/SoundFontFiles.h"'
  'cli/Play.cpp|#include "platform/qt/QtWindowSystem.h"'
  'cli/Session.cpp|#include <QApplication>'
  'platform/qt/QtWindowSystem.cpp|#include "app/NuvDlg.h"'
  'platform/mci/Sequencer.cpp|#include "app/NuvDlg.h"'
  'platform/headless/HeadlessWindowSystem.cpp|#include "platform/qt/QtWindowSystem.h"'
  'gui/main.cpp|#include "platform/headless/HeadlessWindowSystem.h"'
  'gui/main.cpp|#include "cli/Session.h"'
  'tests/measure_scanner_test.cpp|#include "support/NuvTest.h"'
)
for plant in "${plants[@]}"; do
  file=${plant%%|*}
  include=${plant#*|}
  rm -rf "$work/tree"
  mkdir "$work/tree"
  for folder in score render import engrave res platform app cli gui tests bench fuzz; do
    [ -d "$top/$folder" ] && cp -r "$top/$folder" "$work/tree/$folder"
  done
  mkdir -p "$(dirname "$work/tree/$file")"  # a folder the tree does not hold yet gets its first file
  echo "$include" >>"$work/tree/$file"
  line=$(wc -l <"$work/tree/$file")
  if output=$("$top/scripts/check-layers" "$work/tree"); then
    echo "planted in $file, passes: $include"
    exit 1
  fi
  grep -q "^$file:$line: " <<<"$output" || { echo "planted in $file, not named: $output"; exit 1; }
done
echo "layer check: the tree passes, ${#plants[@]} planted includes fail"
