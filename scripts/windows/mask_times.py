#!/usr/bin/env python3
"""Copies standard input to standard output with every date-time between FROM and TO (yyyy-mm-dd hh:mm:ss, both
included) replaced by <run>: in ISO form (2026-12-13 10:15:02, with optional fractions) and in the protocol's Czech
form (13.12.2026 10:15:02). Two runs made one after the other then compare equal where only their clocks differ."""
import re
import sys

start, end = sys.argv[1].encode(), sys.argv[2].encode()
iso = re.compile(rb"(\d{4}-\d{2}-\d{2}[ T]\d{2}:\d{2}:\d{2})(\.\d+)?")
czech = re.compile(rb"\b(\d{1,2})\.(\d{1,2})\.(\d{4}) (\d{1,2}):(\d{2}):(\d{2})\b")


def within(stamp):
    return start <= stamp <= end


def isoMatch(m):
    return b"<run>" if within(m.group(1).replace(b"T", b" ")) else m.group(0)


def czechMatch(m):
    d, mo, y, h, mi, s = (int(x) for x in m.groups())
    stamp = b"%04d-%02d-%02d %02d:%02d:%02d" % (y, mo, d, h, mi, s)
    return b"<run>" if within(stamp) else m.group(0)


data = sys.stdin.buffer.read()
sys.stdout.buffer.write(czech.sub(czechMatch, iso.sub(isoMatch, data)))
