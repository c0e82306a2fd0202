#!/usr/bin/env python3
"""Writes tests/data/files/allcodes.txt: a CP932 text holding every byte value and every pair of a
lead byte with any following byte, so that a file opened and saved again can be compared byte for
byte.

The file uses CR LF line breaks only, so that it comes back unchanged:
- line 1: every byte that does not begin a double-byte character (NUL, controls, ASCII, 0x80,
  half-width katakana 0xA0-0xDF, 0xFD-0xFF), one after the other;
- one line per lead byte (0x81-0x9F, 0xE0-0xFC): the lead byte followed by every byte value in turn,
  which gives every double-byte code (NEC and IBM extensions and the user-defined area 0xF0-0xF9
  included) and every invalid pair (a lead byte before NUL, a control, a byte below 0x40, 0x7F or
  0xFD-0xFF);
- one line per lead byte that ends right after it (a lead byte before CR LF);
- the file ends with a lone lead byte and no line break.
"""

import pathlib
import sys

BREAKS = {0x0D, 0x0A}


def is_lead(b):
    return 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC


def build():
    leads = [b for b in range(256) if is_lead(b)]
    lines = [bytes(b for b in range(256) if not is_lead(b) and b not in BREAKS)]
    for lead in leads:
        lines.append(b"".join(bytes([lead, t]) for t in range(256) if t not in BREAKS))
    for lead in leads:
        lines.append(bytes([lead]))
    return b"\r\n".join(lines) + b"\r\n" + bytes([0x81])


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "tests/data/files/allcodes.txt"
    out.write_bytes(build())


if __name__ == "__main__":
    main()
