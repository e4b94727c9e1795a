#!/usr/bin/env bash
# scripts/run on a copy of itself with stand-ins for scripts/setup and build/nuv-cli: a line for each
# step (installing, building, playing) and none of the setup's own output; when the setup fails, its
# status, and a log that it names and that holds all the setup printed.
set -euo pipefail
top=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

tree=$work/tree
mkdir -p "$tree/scripts" "$tree/build" "$tree/examples"
cp "$top/scripts/run" "$tree/scripts/run"
printf '4/4\n' >"$work/piece.nta"
# The stand-in nuv-cli writes the two files it is asked for.
cat >"$tree/build/nuv-cli" <<'STANDIN'
#!/usr/bin/env bash
while (($#)); do
  case $1 in -o | --wav) printf 'RIFF' >"$2"; shift ;; esac
  shift
done
STANDIN
chmod +x "$tree/build/nuv-cli"

# The setup: what scripts/setup prints while it installs and builds, and then its status.
setup_prints() {
  local status=$1
  cat >"$tree/scripts/setup" <<STANDIN
#!/usr/bin/env bash
echo "setup: installing qt6-base-dev timgm6mb-soundfont"
echo "Selecting previously unselected package qt6-base-dev."
echo "-- The CXX compiler identification is GNU 12.2.0"
echo "-- Configuring done"
echo "[ 10%] Building CXX object CMakeFiles/nuv_score.dir/score/NoteReader.cpp.o"
echo "[100%] Built target nuv-cli"
echo "error: the build broke here" >&2
exit $status
STANDIN
  chmod +x "$tree/scripts/setup"
}

cd "$work"
setup_prints 0
status=0
env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR="$work" "$tree/scripts/run" piece.nta >out 2>err || status=$?
((status == 0)) || fail "status $status: $(cat out err)"
lines=$(grep -c '^scripts/run: ' out || true)
expected=(
  "scripts/run: installing qt6-base-dev timgm6mb-soundfont (from Debian's packages)"
  "scripts/run: building build/nuv and build/nuv-cli"
)
for ((i = 0; i < ${#expected[@]}; ++i)); do
  [[ $(sed -n "$((i + 1))p" out) == "${expected[i]}" ]] || fail "line $((i + 1)): $(cat out)"
done
[[ $(sed -n 3p out) == "scripts/run: no display, so the piece goes into files:"* ]] || fail "no playing line: $(cat out)"
((lines == 3)) || fail "$lines lines of scripts/run, not 3: $(cat out)"
grep -q -E 'Selecting|Configuring|Built target|error' out err && fail "the setup's own output shows: $(cat out err)"
[[ -s err ]] && fail "standard error: $(cat err)"
ls "$work"/nuv-run.*.log >/dev/null 2>&1 && fail "a log is left after a good setup"
[[ -f piece.mid && -f piece.wav ]] || fail "nothing played"

setup_prints 3
rm -f piece.mid piece.wav
status=0
env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR="$work" "$tree/scripts/run" piece.nta >out 2>err || status=$?
((status != 0)) || fail "a failed setup ends with status 0"
log=$(sed -n 's/^scripts\/run: setting up failed; what it printed is in \(.*\), ending with:$/\1/p' err)
[[ -n $log && -f $log ]] || fail "no log named: $(cat err)"
grep -q 'error: the build broke here' "$log" || fail "the log lacks the error"
grep -q 'Selecting previously unselected package' "$log" || fail "the log lacks the installing"
grep -q '  error: the build broke here' err || fail "the error is not shown: $(cat err)"
[[ ! -f piece.mid ]] || fail "played after a failed setup"
echo "scripts/run: steps and log as they should be"
