#!/usr/bin/env bash
# Checks that every C++ source of the repository is formatted as .clang-format says (clang-format in
# dry-run mode): lists the files that differ and fails if there is one. With --fix, formats them in
# place instead. Generated files are left out: textutil/Cp932Tables.inc comes from
# tools/gen_cp932_tables.py.
#   bash tools/check-format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format="${CLANG_FORMAT:-clang-format}"
command -v "$clang_format" >/dev/null || {
  echo "check-format: $clang_format is missing (bash tools/install-deps.sh installs it)" >&2
  exit 1
}
# The sources git knows, also those not yet added (build folders are ignored); without git, the
# source folders as they are.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.inc' |
    grep -vx 'textutil/Cp932Tables.inc' | LC_ALL=C sort -u)
else
  mapfile -t files < <(find app bench cli editor qtplatform rewrite settings tests textutil -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) ! -path textutil/Cp932Tables.inc | LC_ALL=C sort)
fi
if [ "${1:-}" = --fix ]; then
  "$clang_format" -i -- "${files[@]}"
  exit 0
fi
differ=()
for f in "${files[@]}"; do
  "$clang_format" --dry-run --Werror -- "$f" >/dev/null 2>&1 || differ+=("$f")
done
if ((${#differ[@]})); then
  echo "check-format: ${#differ[@]} of ${#files[@]} files differ from .clang-format" \
    "(see: $clang_format --dry-run FILE; bash tools/check-format.sh --fix formats them):" >&2
  printf '  %s\n' "${differ[@]}" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files as .clang-format says"
