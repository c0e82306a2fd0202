#!/usr/bin/env bash
# Builds the Debian package from a build folder (default build/) with CPack and checks it without
# installing anything on this machine: the package is unpacked into a scratch root (dpkg -x), its
# files, dependencies, desktop entry, AppStream metadata and manual pages are checked, the unpacked
# kotobane-rewrite rewrites a fixture, and the unpacked window starts under Xvfb with a file named on
# its command line, shows it, and closes when asked as a desktop asks (WM_DELETE_WINDOW).
#   bash tools/check-package.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
id=io.github.kotobane.kotobane
fixture=tests/data/package
fail() {
  echo "package check: $*" >&2
  exit 1
}

# Under Xvfb: tools/check-package.sh --window ROOT FILE LOG
if [ "${1:-}" = --window ]; then
  root="$2" file="$3" log="$4"
  QT_QPA_PLATFORM=xcb "$root/usr/bin/kotobane" "$file" >"$log" 2>&1 &
  pid=$!
  window=""
  for _ in $(seq 300); do
    window="$(xdotool search --name "$(basename "$file" | sed 's/\./\\./g')" 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    kill "$pid" 2>/dev/null || true
    cat "$log" >&2
    fail "the window did not show $file"
  fi
  # The close a window manager sends: WM_PROTOCOLS / WM_DELETE_WINDOW.
  python3 - "$window" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
display = x.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
window = int(sys.argv[1])
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = window
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
x.XFlush(display)
x.XCloseDisplay(display)
PY
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    fail "the window did not close when asked"
  fi
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || { cat "$log" >&2; fail "the window ended with status $status"; }
  exit 0
fi

build="${1:-build}"
rm -f "$build"/kotobane_*.deb
(cd "$build" && cpack -G DEB) >"$build/cpack.log" 2>&1 || { cat "$build/cpack.log"; fail "cpack failed"; }
debs=("$build"/kotobane_*.deb)
deb="${debs[0]}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
dpkg -x "$deb" "$root"

# What lands where.
for f in usr/bin/kotobane usr/bin/kotobane-rewrite usr/share/applications/$id.desktop \
  usr/share/metainfo/$id.metainfo.xml usr/share/icons/hicolor/scalable/apps/kotobane.svg \
  usr/share/man/man1/kotobane.1.gz usr/share/man/man1/kotobane-rewrite.1.gz; do
  [ -f "$root/$f" ] || fail "$f is not in the package"
done
[ "$(ls "$root/usr/bin")" = "$(printf 'kotobane\nkotobane-rewrite')" ] || fail "more than the two programs in usr/bin"

# The libraries the programs link, and what Qt loads at run time: the platform plugins and the SVG
# icon engine.
depends="$(dpkg-deb -f "$deb" Depends)"
for p in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins libqt6svg6; do
  tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -qxF "$p" || fail "Depends lacks $p: $depends"
done

# The desktop entry ("Open with" for text and HTML files), the metadata, the manual pages.
entry="$root/usr/share/applications/$id.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the desktop entry"
grep -qE '^MimeType=(.*;)?text/plain;' "$entry" && grep -qE '^MimeType=(.*;)?text/html;' "$entry" ||
  fail "the desktop entry does not offer itself for text/plain and text/html"
grep -qE '^Exec=kotobane %f$' "$entry" || fail "the desktop entry does not pass the file to the window"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$id.metainfo.xml" >"$scratch/appstream.log" 2>&1 ||
  { cat "$scratch/appstream.log"; fail "appstreamcli rejects the metadata"; }
for page in kotobane kotobane-rewrite; do
  [ "$(MANPATH="$root/usr/share/man" man -w "$page")" = "$root/usr/share/man/man1/$page.1.gz" ] ||
    fail "man does not find $page"
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "man $page: $warnings"
done

# The version: the programs, the package and the newest release of the metadata agree.
version="$(dpkg-deb -f "$deb" Version)"
version="${version%-*}"
for program in kotobane kotobane-rewrite; do
  [ "$(env -u DISPLAY "$root/usr/bin/$program" --version)" = "$program $version" ] ||
    fail "$program --version does not print $version"
done
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$id.metainfo.xml" ||
  fail "the metadata has no release $version"

# The unpacked batch tool on a fixture: to a file and in place.
"$root/usr/bin/kotobane-rewrite" -p "$fixture/pairs.txt" -o "$scratch/out.html" "$fixture/template.html"
cmp "$scratch/out.html" "$fixture/expected.html" || fail "kotobane-rewrite -o gave other bytes"
cp "$fixture/template.html" "$scratch/in-place.html"
"$root/usr/bin/kotobane-rewrite" -p "$fixture/pairs.txt" -i "$scratch/in-place.html"
cmp "$scratch/in-place.html" "$fixture/expected.html" || fail "kotobane-rewrite -i gave other bytes"

# The unpacked window, started as "Open with" starts it.
cp "$fixture/template.html" "$scratch/template.html"
mkdir -p "$scratch/home"
HOME="$scratch/home" XDG_RUNTIME_DIR="" xvfb-run -a -s "-screen 0 1280x800x24" \
  bash "$0" --window "$root" "$scratch/template.html" "$scratch/window.log"

echo "package: $deb ($(du -k "$deb" | cut -f1) KiB; Depends: $depends) checked"
