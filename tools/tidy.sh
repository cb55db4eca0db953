#!/usr/bin/env bash
# The tree against .clang-format's layout and .clang-tidy's checks, the latter from the compile
# commands of BUILD (the build `make` made): every C++ source, the tests and fuzz targets too,
# each finding an error.
# Usage: tools/tidy.sh BUILD
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runner=$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)
if [ -z "$runner" ]; then
  echo "tidy: run-clang-tidy is missing (Debian: clang-tidy)" >&2
  exit 1
fi
formatter=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$formatter" ]; then
  echo "tidy: clang-format is missing (Debian: clang-format)" >&2
  exit 1
fi
if ! git ls-files -z '*.cpp' '*.h' | xargs -0 "$formatter" --dry-run --Werror 2>/tmp/format.$$; then
  grep -E "error:" /tmp/format.$$ | cut -d: -f1 | sort -u | sed 's/^/tidy: not as .clang-format lays it out: /' >&2
  rm -f /tmp/format.$$
  echo "tidy: put them right with: clang-format -i FILE" >&2
  exit 1
fi
rm -f /tmp/format.$$
echo "tidy: every C++ file is laid out as .clang-format says"
rooms='(common|doorkit|formats|lettergen|league|state|rules|store|publish|sysop|game|tests|fuzz)'
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! "$runner" -p "$build" -quiet -j "$(nproc)" "$(pwd)/$rooms/" >"$log" 2>&1; then
  grep -E "(error|warning):" "$log" | sed 's/\x1b\[[0-9;]*m//g' | sort -u >&2 || cat "$log" >&2
  echo "tidy: the findings above break .clang-tidy's checks" >&2
  exit 1
fi
echo "tidy: the tree passes .clang-tidy's checks"
