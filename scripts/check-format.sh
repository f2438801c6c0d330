#!/usr/bin/env bash
# Checks that every C++ source of the project is in the project's format
# (.clang-format); with --fix, formats them in place.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/parlin-format.$$; then
  head -40 /tmp/parlin-format.$$ >&2
  rm -f /tmp/parlin-format.$$
  echo "check-format: files differ from .clang-format; run scripts/check-format.sh --fix" >&2
  exit 1
fi
rm -f /tmp/parlin-format.$$
echo "check-format: all ${#files[@]} files in format"
