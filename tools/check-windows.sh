#!/usr/bin/env bash
# Runs the Windows build of kotobane-rewrite (tools/build-windows.sh) under Wine on the fixtures of
# tests/data/package/, as a Japanese Windows runs it (ANSI code page 932): bytes through a pipe and
# into files with CR LF kept, file names with Japanese characters, an existing file replaced whole
# (-o over it) without a temporary file left, a read-only file refused and kept. Not checked here: -i
# on a file that may be written, which renames over the file while it is still open for reading;
# Windows 10 (1709 and later) allows that with POSIX rename semantics, Wine 8 does not.
set -euo pipefail
cd "$(dirname "$0")/.."
exe="$PWD/build-windows/bin/kotobane-rewrite.exe"
fixture="$PWD/tests/data/package"
[ -f "$exe" ] || { echo "no $exe; run tools/build-windows.sh" >&2; exit 1; }
wine="$(command -v wine || command -v wine64 || echo /usr/lib/wine/wine64)"
export WINEPREFIX="${WINEPREFIX:-$PWD/build-windows/wine}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes the ANSI code page from the locale: Japanese, code page 932.
export LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
fail() {
  echo "windows check: $*" >&2
  exit 1
}
tool() { "$wine" "$exe" "$@"; }

[ "$(tool --version | tr -d '\r')" = "kotobane-rewrite $(sed -n 's/^project(Kotobane VERSION \([0-9.]*\).*/\1/p' "$OLDPWD/CMakeLists.txt")" ] ||
  fail "--version"
cp "$fixture/pairs.txt" pairs.txt

# Standard input to standard output: the bytes, CR LF as they are.
tool -p pairs.txt <"$fixture/template.html" >piped.html
cmp piped.html "$fixture/expected.html" || fail "a pipe changed the bytes"

# Japanese file names, in and out.
cp "$fixture/template.html" "見本　テンプレート.html"
tool -p pairs.txt -o "出力.html" "見本　テンプレート.html"
cmp "出力.html" "$fixture/expected.html" || fail "-o to a Japanese name"

# An existing file is replaced whole; no temporary file is left.
printf 'old\r\n' >existing.html
tool -p pairs.txt -o existing.html "見本　テンプレート.html"
cmp existing.html "$fixture/expected.html" || fail "-o over an existing file"
[ "$(ls | wc -l)" -eq 5 ] || fail "files left behind: $(ls)"

# A read-only file is refused and stays as it was.
cp "$fixture/template.html" readonly.html
chmod a-w readonly.html
status=0
tool -p pairs.txt -i readonly.html 2>/dev/null || status=$?
[ "$status" -eq 1 ] || fail "-i on a read-only file ended with $status"
cmp readonly.html "$fixture/template.html" || fail "a read-only file was changed"
echo "windows check: kotobane-rewrite.exe under Wine passed"
