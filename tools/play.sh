#!/usr/bin/env bash
# tools/play.sh BUILD — what `make play` runs: lays out a door directory BUILD/door from
# data/door (the dictionary line pointed at data/dict, the bulletins kept inside the door
# directory), then starts a local call of BUILD/vexlo there, in this terminal, with the sample
# drop file, as the sysop's own call (--local). The month's player file and letter file stay in
# BUILD/door from one play to the next, so the scores build up as on a real board.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
door="$build/door"
dict="$root/data/dict/"

for program in vexlo vexldat; do
  if [ ! -x "$build/$program" ]; then
    echo "play: $build/$program is not built; run make first" >&2
    exit 1
  fi
done
if [ ! -d "$dict" ]; then
  echo "play: warning: no dictionary at $dict, so no word will score" >&2
fi
if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "play: a local call needs a terminal to run in" >&2
  exit 1
fi

mkdir -p "$door"
# Line 13: the shipped dictionary; lines 10 and 11: bulletins by their sample names, inside the
# door directory. Everything else as the sample has it.
awk -v dict="$dict" -v door="$door" '
  { sub(/\r$/, "") }
  (NR == 10 || NR == 11) && toupper($0) != "NONE" { n = split($0, part, "/"); print door "/" part[n]; next }
  NR == 13 { print dict; next }
  { print }
' data/door/VEXLO.CFG > "$door/VEXLO.CFG"
cp data/door/DORINFO1.DEF "$door/DORINFO1.DEF"

cd "$door"
# --local: the sample drop file says "local", but only this flag makes the call the sysop's own,
# with the console and the sysop keys on this terminal.
exec "$build/vexlo" --local DORINFO1.DEF
