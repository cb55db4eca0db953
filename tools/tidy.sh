#!/usr/bin/env bash
# The tree against .clang-tidy's checks, from the compile commands of BUILD (the build `make`
# made): every source of the rooms, each finding an error. Usage: tools/tidy.sh BUILD
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runner=$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)
if [ -z "$runner" ]; then
  echo "tidy: run-clang-tidy is missing (Debian: clang-tidy)" >&2
  exit 1
fi
rooms='(common|doorkit|formats|lettergen|league|state|rules|store|publish|sysop|game)'
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! "$runner" -p "$build" -quiet -j "$(nproc)" "$(pwd)/$rooms/" >"$log" 2>&1; then
  grep -E "(error|warning):" "$log" | sed 's/\x1b\[[0-9;]*m//g' | sort -u >&2 || cat "$log" >&2
  echo "tidy: the findings above break .clang-tidy's checks" >&2
  exit 1
fi
echo "tidy: the tree passes .clang-tidy's checks"
