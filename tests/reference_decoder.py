#!/usr/bin/env python3
"""A second, independent manifest decoder, a generator of manifest texts, and
a differential check of the C++ decoder against both.

The reference decodes a manifest text (bytes) into the same canonical line
that tests/decode_batch prints for the C++ decoder:

    ok <require> <require-dev>     the two sections, canonically dumped
    error <message>                the whole decoding message

Canonical dump: null, true, false; u:<n> and i:<n> for the two integer
kinds; d:<16 hex digits> for a double's bits; strings as "..." with every
byte outside printable ASCII (and the quote and backslash) as \\xHH; arrays
as [a,b]; objects as {"name":value,...} in the order the object holds them.

Usage:
    reference_decoder.py --batch PATH [--seed N] [--seeds N] [--count N]
                         [--show N]
        generates COUNT texts from each of SEEDS seeds starting at SEED (the
        first seed also gets the known answers' texts), decodes them with the
        reference and with the batch tool at PATH, and fails showing the
        first SHOW mismatches. With --enumerate, compares on every short
        sequence of tokens after a few prefixes instead. REFERENCE_DECODER_KINDS=1 in the environment
        also prints how often each outcome occurred.
    reference_decoder.py --decode FILE
        prints the reference's line for the text in FILE.
"""

import argparse
import bisect
import itertools
import os
import random
import struct
import subprocess
import sys

sys.setrecursionlimit(20000)

WHITESPACE = b" \t\n\r"
DIGITS = b"0123456789"
HEX_DIGITS = b"0123456789abcdefABCDEF"
SIMPLE_ESCAPES = {
    ord('"'): b'"',
    ord("\\"): b"\\",
    ord("/"): b"/",
    ord("b"): b"\x08",
    ord("f"): b"\x0c",
    ord("n"): b"\n",
    ord("r"): b"\r",
    ord("t"): b"\t",
}
U64_MAX = 2**64 - 1
I64_MIN = -(2**63)
I32_MAX = 2**31 - 1

MSG_EOF_VALUE = "EOF while parsing a value"
MSG_EOF_LIST = "EOF while parsing a list"
MSG_EOF_OBJECT = "EOF while parsing an object"
MSG_EOF_STRING = "EOF while parsing a string"
MSG_EXPECTED_COLON = "expected `:`"
MSG_EXPECTED_LIST_COMMA = "expected `,` or `]`"
MSG_EXPECTED_OBJECT_COMMA = "expected `,` or `}`"
MSG_EXPECTED_IDENT = "expected ident"
MSG_EXPECTED_VALUE = "expected value"
MSG_INVALID_ESCAPE = "invalid escape"
MSG_INVALID_NUMBER = "invalid number"
MSG_OUT_OF_RANGE = "number out of range"
MSG_CONTROL = "control character (\\u0000-\\u001F) found while parsing a string"
MSG_KEY_STRING = "key must be a string"
MSG_LONE_SURROGATE = "lone leading surrogate in hex escape"
MSG_TRAILING_COMMA = "trailing comma"
MSG_TRAILING_CHARS = "trailing characters"
MSG_END_OF_HEX = "unexpected end of hex escape"
MSG_RECURSION = "recursion limit exceeded"
EXPECTED_RECORD = "struct ComposerModules"


# ---------------------------------------------------------------------------
# Printable characters for the quoted form.

_hidden_ranges = None


def _load_hidden():
    """Returns a sorted list of (first, last) code point ranges that are
    not printable: Cc Cf Cs Co Cn Zl Zp, Zs but U+0020, Grapheme_Extend."""
    ucd = "/usr/share/unicode"
    hidden_cats = {"Cc", "Cf", "Cs", "Co", "Zl", "Zp", "Zs"}
    assigned = []  # (first, last, category)
    first = None
    with open(os.path.join(ucd, "UnicodeData.txt"), encoding="utf-8") as f:
        for line in f:
            fields = line.split(";")
            code, name, cat = int(fields[0], 16), fields[1], fields[2]
            if name.endswith(", First>"):
                first = code
                continue
            if name.endswith(", Last>"):
                assigned.append((first, code, cat))
                continue
            assigned.append((code, code, cat))
    ranges = []
    next_free = 0
    for lo, hi, cat in assigned:
        if lo > next_free:
            ranges.append((next_free, lo - 1))  # Cn
        if cat in hidden_cats:
            if lo <= 0x20 <= hi:
                if lo < 0x20:
                    ranges.append((lo, 0x1F))
                if hi > 0x20:
                    ranges.append((0x21, hi))
            else:
                ranges.append((lo, hi))
        next_free = hi + 1
    if next_free <= 0x10FFFF:
        ranges.append((next_free, 0x10FFFF))
    path = os.path.join(ucd, "DerivedCoreProperties.txt")
    with open(path, encoding="utf-8") as f:
        for line in f:
            data = line.split("#", 1)[0].split(";")
            if len(data) < 2 or data[1].strip() != "Grapheme_Extend":
                continue
            bounds = data[0].strip().split("..")
            ranges.append((int(bounds[0], 16), int(bounds[-1], 16)))
    ranges.sort()
    return ranges


_hidden_starts = None
_hidden_merged = None


def printable(cp):
    """Whether the quoted form shows `cp` as itself."""
    global _hidden_starts, _hidden_merged
    if cp < 0x80:
        return 0x20 <= cp < 0x7F
    if _hidden_merged is None:
        merged = []
        for lo, hi in _load_hidden():
            if merged and lo <= merged[-1][1] + 1:
                merged[-1][1] = max(merged[-1][1], hi)
            else:
                merged.append([lo, hi])
        _hidden_merged = merged
        _hidden_starts = [lo for lo, _ in merged]
    i = bisect.bisect_right(_hidden_starts, cp) - 1
    return i < 0 or cp > _hidden_merged[i][1]


def quoted(s):
    """The quoted form of a string (bytes, valid UTF-8)."""
    out = ['"']
    for ch in s.decode("utf-8"):
        cp = ord(ch)
        if ch == '"':
            out.append('\\"')
        elif ch == "\\":
            out.append("\\\\")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\r":
            out.append("\\r")
        elif ch == "\t":
            out.append("\\t")
        elif cp == 0:
            out.append("\\0")
        elif not printable(cp):
            out.append("\\u{%x}" % cp)
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def shortest(x):
    """The shortest round-trip decimal of a finite double, no exponent."""
    r = repr(x)
    neg = r.startswith("-")
    if neg:
        r = r[1:]
    if "e" in r:
        mant, exp = r.split("e")
        exp = int(exp)
    else:
        mant, exp = r, 0
    if "." in mant:
        ip, fp = mant.split(".")
    else:
        ip, fp = mant, ""
    digits = ip + fp
    point = len(ip) + exp
    stripped = digits.lstrip("0")
    point -= len(digits) - len(stripped)
    digits = stripped.rstrip("0")
    if not digits:
        s = "0"
    elif point <= 0:
        s = "0." + "0" * (-point) + digits
    elif point >= len(digits):
        s = digits + "0" * (point - len(digits))
    else:
        s = digits[:point] + "." + digits[point:]
    return ("-" if neg else "") + s


def describe(v):
    kind, val = v
    if kind == "null":
        return "null"
    if kind == "bool":
        return "boolean `%s`" % ("true" if val else "false")
    if kind in ("u64", "i64"):
        return "integer `%d`" % val
    if kind == "f64":
        return "floating point `%s`" % shortest(val)
    if kind == "str":
        return "string " + quoted(val)
    raise AssertionError(kind)


# ---------------------------------------------------------------------------
# The reference decoder.


class DecodeError(Exception):
    def __init__(self, base, k):
        super().__init__(base)
        self.base = base
        self.k = k


class Reader:
    def __init__(self, text):
        self.t = text
        self.n = len(text)
        self.i = 0
        self.budget = 128

    # Placement.
    def fail_at(self, base, pos=None):
        # At the offending byte: its offset plus one (the end when none).
        if pos is None:
            pos = self.i
        raise DecodeError(base, min(pos + 1, self.n))

    def fail_after(self, base):
        raise DecodeError(base, self.i)

    def fail_before(self, base, pos):
        raise DecodeError(base, pos)

    def fail_eof(self, base):
        raise DecodeError(base, self.n)

    def eof(self):
        return self.i >= self.n

    def peek(self):
        return self.t[self.i]

    def ws(self):
        t, n, i = self.t, self.n, self.i
        while i < n and t[i] in WHITESPACE:
            i += 1
        self.i = i

    # Decoded values -------------------------------------------------------

    def literal(self):
        c = self.peek()
        word = {ord("n"): b"null", ord("t"): b"true", ord("f"): b"false"}[c]
        self.i += 1
        for expect in word[1:]:
            if self.eof():
                self.fail_eof(MSG_EOF_VALUE)
            b = self.peek()
            self.i += 1
            if b != expect:
                self.fail_after(MSG_EXPECTED_IDENT)
        if c == ord("n"):
            return ("null", None)
        return ("bool", c == ord("t"))

    def number(self):
        t = self.t
        start = self.i
        neg = False
        if t[self.i] == ord("-"):
            neg = True
            self.i += 1
            if self.eof():
                self.fail_eof(MSG_EOF_VALUE)
            if t[self.i] not in DIGITS:
                self.i += 1
                self.fail_after(MSG_INVALID_NUMBER)
        nonzero = False
        if t[self.i] == ord("0"):
            self.i += 1
            if not self.eof() and t[self.i] in DIGITS:
                self.fail_at(MSG_INVALID_NUMBER)
        else:
            while not self.eof() and t[self.i] in DIGITS:
                self.i += 1
            nonzero = True
        integral = True
        if not self.eof() and t[self.i] == ord("."):
            integral = False
            self.i += 1
            if self.eof():
                self.fail_eof(MSG_EOF_VALUE)
            if t[self.i] not in DIGITS:
                self.fail_at(MSG_INVALID_NUMBER)
            while not self.eof() and t[self.i] in DIGITS:
                if t[self.i] != ord("0"):
                    nonzero = True
                self.i += 1
        if not self.eof() and t[self.i] in b"eE":
            integral = False
            self.i += 1
            positive = True
            if not self.eof() and t[self.i] in b"+-":
                positive = t[self.i] == ord("+")
                self.i += 1
            if self.eof():
                self.fail_eof(MSG_EOF_VALUE)
            if t[self.i] not in DIGITS:
                self.i += 1
                self.fail_after(MSG_INVALID_NUMBER)
            exp = 0
            while not self.eof() and t[self.i] in DIGITS:
                exp = exp * 10 + (t[self.i] - 48)
                self.i += 1
                if exp > I32_MAX:
                    if nonzero and positive:
                        self.fail_after(MSG_OUT_OF_RANGE)
                    while not self.eof() and t[self.i] in DIGITS:
                        self.i += 1
                    return ("f64", -0.0 if neg else 0.0)
        lit = t[start : self.i]
        if integral:
            value = int(lit)
            if not neg and value <= U64_MAX:
                return ("u64", value)
            if neg and I64_MIN <= value <= -1:
                return ("i64", value)
        x = float(lit)
        if x in (float("inf"), float("-inf")):
            self.fail_after(MSG_OUT_OF_RANGE)
        return ("f64", x)

    def hex4(self):
        """Reads four hex digits after a \\u; returns the code unit."""
        t = self.t
        if self.n - self.i < 4:
            self.fail_eof(MSG_EOF_STRING)
        unit = 0
        for _ in range(4):
            b = t[self.i]
            self.i += 1
            if b not in HEX_DIGITS:
                self.fail_after(MSG_INVALID_ESCAPE)
            unit = unit * 16 + int(chr(b), 16)
        return unit

    def string(self):
        """Reads a decoded string after its opening quote."""
        t, n = self.t, self.n
        out = bytearray()
        while True:
            if self.i >= n:
                self.fail_eof(MSG_EOF_STRING)
            b = t[self.i]
            self.i += 1
            if b == ord('"'):
                return bytes(out)
            if b < 0x20:
                self.fail_after(MSG_CONTROL)
            if b != ord("\\"):
                out.append(b)
                continue
            if self.i >= n:
                self.fail_eof(MSG_EOF_STRING)
            e = t[self.i]
            self.i += 1
            if e in SIMPLE_ESCAPES:
                out += SIMPLE_ESCAPES[e]
                continue
            if e != ord("u"):
                self.fail_after(MSG_INVALID_ESCAPE)
            unit = self.hex4()
            if 0xDC00 <= unit <= 0xDFFF:
                self.fail_after(MSG_LONE_SURROGATE)
            if 0xD800 <= unit <= 0xDBFF:
                if self.i >= n:
                    self.fail_eof(MSG_EOF_STRING)
                b = t[self.i]
                self.i += 1
                if b != ord("\\"):
                    self.fail_after(MSG_END_OF_HEX)
                if self.i >= n:
                    self.fail_eof(MSG_EOF_STRING)
                b = t[self.i]
                self.i += 1
                if b != ord("u"):
                    self.fail_after(MSG_END_OF_HEX)
                low = self.hex4()
                if not 0xDC00 <= low <= 0xDFFF:
                    self.fail_after(MSG_LONE_SURROGATE)
                cp = 0x10000 + (unit - 0xD800) * 0x400 + (low - 0xDC00)
            else:
                cp = unit
            out += chr(cp).encode("utf-8")

    def lower_budget(self):
        self.budget -= 1
        if self.budget == 0:
            self.fail_at(MSG_RECURSION)

    def value(self):
        self.ws()
        if self.eof():
            self.fail_eof(MSG_EOF_VALUE)
        c = self.peek()
        if c in b"ntf":
            return self.literal()
        if c == ord("-") or c in DIGITS:
            return self.number()
        if c == ord('"'):
            self.i += 1
            return ("str", self.string())
        if c == ord("["):
            self.lower_budget()
            self.i += 1
            items = []
            while True:
                self.ws()
                if self.eof():
                    self.fail_eof(MSG_EOF_LIST)
                if self.peek() == ord("]"):
                    break
                if items:
                    if self.peek() != ord(","):
                        self.fail_at(MSG_EXPECTED_LIST_COMMA)
                    self.i += 1
                    self.ws()
                    if self.eof():
                        self.fail_eof(MSG_EOF_VALUE)
                    if self.peek() == ord("]"):
                        self.fail_at(MSG_TRAILING_COMMA)
                items.append(self.value())
            self.i += 1
            self.budget += 1
            return ("arr", items)
        if c == ord("{"):
            self.lower_budget()
            self.i += 1
            members = {}
            first = True
            while True:
                self.ws()
                if self.eof():
                    self.fail_eof(MSG_EOF_OBJECT)
                if self.peek() == ord("}"):
                    break
                self.member_separator(first)
                first = False
                name = self.member_name()
                self.colon()
                members[name] = self.value()
            self.i += 1
            self.budget += 1
            return ("obj", members)
        self.fail_at(MSG_EXPECTED_VALUE)

    def member_separator(self, first):
        """Before a member, at a byte that is not "}"."""
        if first:
            if self.peek() == ord(","):
                self.fail_at(MSG_KEY_STRING)
            return
        if self.peek() != ord(","):
            self.fail_at(MSG_EXPECTED_OBJECT_COMMA)
        self.i += 1
        self.ws()
        if self.eof():
            self.fail_eof(MSG_EOF_VALUE)
        if self.peek() == ord("}"):
            self.fail_at(MSG_TRAILING_COMMA)

    def member_name(self):
        if self.peek() != ord('"'):
            self.fail_at(MSG_KEY_STRING)
        self.i += 1
        return self.string()

    def colon(self):
        self.ws()
        if self.eof():
            self.fail_eof(MSG_EOF_OBJECT)
        if self.peek() != ord(":"):
            self.fail_at(MSG_EXPECTED_COLON)
        self.i += 1

    # Skipped values --------------------------------------------------------

    def skip_number(self):
        t = self.t
        if t[self.i] == ord("-"):
            self.i += 1
        if self.eof():
            self.fail_eof(MSG_INVALID_NUMBER)
        if t[self.i] not in DIGITS:
            self.i += 1
            self.fail_after(MSG_INVALID_NUMBER)
        if t[self.i] == ord("0"):
            self.i += 1
            if not self.eof() and t[self.i] in DIGITS:
                self.fail_at(MSG_INVALID_NUMBER)
        else:
            while not self.eof() and t[self.i] in DIGITS:
                self.i += 1
        if not self.eof() and t[self.i] == ord("."):
            self.i += 1
            if self.eof():
                self.fail_eof(MSG_INVALID_NUMBER)
            if t[self.i] not in DIGITS:
                self.fail_at(MSG_INVALID_NUMBER)
            while not self.eof() and t[self.i] in DIGITS:
                self.i += 1
        if not self.eof() and t[self.i] in b"eE":
            self.i += 1
            if not self.eof() and t[self.i] in b"+-":
                self.i += 1
            if self.eof():
                self.fail_eof(MSG_INVALID_NUMBER)
            if t[self.i] not in DIGITS:
                self.i += 1
                self.fail_after(MSG_INVALID_NUMBER)
            while not self.eof() and t[self.i] in DIGITS:
                self.i += 1

    def skip_string(self):
        t, n = self.t, self.n
        while True:
            if self.i >= n:
                self.fail_eof(MSG_EOF_STRING)
            b = t[self.i]
            if b < 0x20:
                self.fail_before(MSG_CONTROL, self.i)
            self.i += 1
            if b == ord('"'):
                return
            if b != ord("\\"):
                continue
            if self.i >= n:
                self.fail_eof(MSG_EOF_STRING)
            e = t[self.i]
            self.i += 1
            if e in SIMPLE_ESCAPES:
                continue
            if e != ord("u"):
                self.fail_after(MSG_INVALID_ESCAPE)
            self.hex4()

    def skip_value(self):
        stack = []
        pending = None
        current = None
        commas = False
        while True:
            # Step 2: a value begins.
            self.ws()
            if self.eof():
                self.fail_eof(MSG_EOF_VALUE)
            c = self.peek()
            opened = False
            if c in b"ntf":
                self.literal()
            elif c == ord("-") or c in DIGITS:
                self.skip_number()
            elif c == ord('"'):
                self.i += 1
                self.skip_string()
            elif c in b"[{":
                if pending is not None:
                    stack.append(pending)
                    pending = None
                self.i += 1
                current = "arr" if c == ord("[") else "obj"
                commas = False
                opened = True
            else:
                self.fail_at(MSG_EXPECTED_VALUE)
            if not opened:
                # Step 3.
                commas = True
                if pending is not None:
                    current, pending = pending, None
                elif stack:
                    current = stack.pop()
                else:
                    return
            # Step 4: closing loop.
            while True:
                self.ws()
                if self.eof():
                    self.fail_eof(
                        MSG_EOF_LIST if current == "arr" else MSG_EOF_OBJECT)
                b = self.peek()
                if b == ord(",") and commas:
                    self.i += 1
                    break
                close = ord("]") if current == "arr" else ord("}")
                if b == close:
                    self.i += 1
                    if not stack:
                        return
                    current = stack.pop()
                    commas = True
                    continue
                if commas:
                    self.fail_at(MSG_EXPECTED_LIST_COMMA if current == "arr"
                                 else MSG_EXPECTED_OBJECT_COMMA)
                break
            # Step 5.
            if current == "obj":
                self.ws()
                if self.eof():
                    self.fail_eof(MSG_EOF_OBJECT)
                if self.peek() != ord('"'):
                    self.fail_at(MSG_KEY_STRING)
                self.i += 1
                self.skip_string()
                self.ws()
                if self.eof():
                    self.fail_eof(MSG_EOF_OBJECT)
                if self.peek() != ord(":"):
                    self.fail_at(MSG_EXPECTED_COLON)
                self.i += 1
            # Step 6.
            pending = current

    # The record ------------------------------------------------------------

    def record(self):
        self.ws()
        if self.eof():
            self.fail_eof(MSG_EOF_VALUE)
        c = self.peek()
        if c == ord("{"):
            result = self.object_form()
        elif c == ord("["):
            result = self.array_form()
        elif c in b"ntf-0123456789\"":
            v = self.value()
            self.fail_after("invalid type: %s, expected %s"
                            % (describe(v), EXPECTED_RECORD))
        else:
            self.fail_at(MSG_EXPECTED_VALUE)
        self.ws()
        if not self.eof():
            self.fail_at(MSG_TRAILING_CHARS)
        return result

    def object_form(self):
        self.budget -= 1
        self.i += 1
        require = dev = None
        failure = None
        record_failure = None
        try:
            first = True
            while True:
                self.ws()
                if self.eof():
                    self.fail_eof(MSG_EOF_OBJECT)
                if self.peek() == ord("}"):
                    break
                self.member_separator(first)
                first = False
                name = self.member_name()
                if name == b"require" and require is not None:
                    record_failure = "duplicate field `require`"
                    break
                if name == b"require-dev" and dev is not None:
                    record_failure = "duplicate field `require-dev`"
                    break
                self.colon()
                if name == b"require":
                    require = self.value()
                elif name == b"require-dev":
                    dev = self.value()
                else:
                    self.skip_value()
        except DecodeError as e:
            failure = e
        # Closing step: moves the offset that record messages are placed at.
        self.budget += 1
        self.ws()
        if not self.eof() and self.peek() == ord("}"):
            self.i += 1
        if failure is not None:
            raise failure
        if record_failure is not None:
            self.fail_after(record_failure)
        # A missing section is held as null.
        null = ("null", None)
        return (null if require is None else require,
                null if dev is None else dev)

    def array_form(self):
        self.budget -= 1
        self.i += 1
        failure = None
        result = None
        try:
            self.ws()
            if self.eof():
                self.fail_eof(MSG_EOF_LIST)
            if self.peek() == ord("]"):
                raise _Length(0)
            require = self.value()
            self.ws()
            if self.eof():
                self.fail_eof(MSG_EOF_LIST)
            if self.peek() == ord("]"):
                raise _Length(1)
            if self.peek() != ord(","):
                self.fail_at(MSG_EXPECTED_LIST_COMMA)
            self.i += 1
            self.ws()
            if self.eof():
                self.fail_eof(MSG_EOF_VALUE)
            if self.peek() == ord("]"):
                self.fail_at(MSG_TRAILING_COMMA)
            dev = self.value()
            result = (require, dev)
        except (DecodeError, _Length) as e:
            failure = e
        # Closing step.
        self.budget += 1
        closing = None
        try:
            self.ws()
            if self.eof():
                self.fail_eof(MSG_EOF_LIST)
            b = self.peek()
            if b == ord("]"):
                self.i += 1
            elif b == ord(","):
                self.i += 1
                self.ws()
                if not self.eof() and self.peek() == ord("]"):
                    self.fail_at(MSG_TRAILING_COMMA)
                self.fail_at(MSG_TRAILING_CHARS)
            else:
                self.fail_at(MSG_TRAILING_CHARS)
        except DecodeError as e:
            closing = e
        if isinstance(failure, _Length):
            self.fail_after("invalid length %d, expected %s with 2 elements"
                            % (failure.count, EXPECTED_RECORD))
        if failure is not None:
            raise failure
        if closing is not None:
            raise closing
        return result


class _Length(Exception):
    def __init__(self, count):
        super().__init__(count)
        self.count = count


def position(text, k):
    line = 1 + text.count(b"\n", 0, k)
    last = text.rfind(b"\n", 0, k)
    return line, k - (last + 1)


def dump(v, out):
    kind, val = v
    if kind == "null":
        out.append("null")
    elif kind == "bool":
        out.append("true" if val else "false")
    elif kind == "u64":
        out.append("u:%d" % val)
    elif kind == "i64":
        out.append("i:%d" % val)
    elif kind == "f64":
        out.append("d:" + struct.pack(">d", val).hex())
    elif kind == "str":
        out.append(dump_string(val))
    elif kind == "arr":
        out.append("[")
        for n, item in enumerate(val):
            if n:
                out.append(",")
            dump(item, out)
        out.append("]")
    else:
        out.append("{")
        for n, name in enumerate(sorted(val)):
            if n:
                out.append(",")
            out.append(dump_string(name))
            out.append(":")
            dump(val[name], out)
        out.append("}")


def dump_string(s):
    out = ['"']
    for b in s:
        if 0x20 <= b < 0x7F and b not in b'"\\':
            out.append(chr(b))
        else:
            out.append("\\x%02x" % b)
    out.append('"')
    return "".join(out)


def reference(text):
    """The canonical line (bytes) for decoding `text`."""
    reader = Reader(text)
    try:
        require, dev = reader.record()
    except DecodeError as e:
        line, column = position(text, e.k)
        return ("error %s at line %d column %d"
                % (e.base, line, column)).encode("utf-8")
    out = ["ok "]
    dump(require, out)
    out.append(" ")
    dump(dev, out)
    return "".join(out).encode("utf-8")


# Known answers that keep the reference itself honest: a run stops before
# comparing anything when one of these changes.
KNOWN = [
    (b'{"require":{},"require-dev":{}}\r\n\t ', "ok {} {}"),
    (b'{"name":"x","require-dev":{"b/c":"1"},"require":{"a/b":"2"}}',
     'ok {"a/b":"2"} {"b/c":"1"}'),
    (b'{"require":{"b":1,"a":2,"b":3},"require-dev":{}}',
     'ok {"a":u:2,"b":u:3} {}'),
    (b'{"requir\\u0065":{"vendor\\/pkg":1,"\\ud83d\\ude00":-1},'
     b'"require-dev":[-0,1e-999]}',
     'ok {"vendor/pkg":u:1,"\\xf0\\x9f\\x98\\x80":i:-1} '
     '[d:8000000000000000,d:0000000000000000]'),
    (b"\n\n", "EOF while parsing a value at line 3 column 0"),
    (b"\xef\xbb\xbf{}", "expected value at line 1 column 1"),
    (b'{"Require":{},"require-dev":{"a/b":1}}', 'ok null {"a/b":u:1}'),
    (b'{"require":{} }  ', "ok {} null"),
    (b"{}", "ok null null"),
    (b'{"require":{}} x', "trailing characters at line 1 column 16"),
    (b'{"require":{},"require" :{}}',
     "duplicate field `require` at line 1 column 24"),
    (b'{"require":{},"require"}',
     "duplicate field `require` at line 1 column 24"),
    (b'{"require":{},\n "require-dev":{},\n "require":{}}',
     "duplicate field `require` at line 3 column 10"),
    (b'{"require":{},', "EOF while parsing a value at line 1 column 14"),
    (b"{,}", "key must be a string at line 1 column 2"),
    (b'{"require":{},"require-dev":{},}',
     "trailing comma at line 1 column 32"),
    (b'{"require":{},"require-dev":{}},',
     "trailing characters at line 1 column 32"),
    (b"[]", "invalid length 0, expected struct ComposerModules with 2 elements"
     " at line 1 column 2"),
    (b"[{}]", "invalid length 1, expected struct ComposerModules with 2"
     " elements at line 1 column 4"),
    (b"[{},{},{}]", "trailing characters at line 1 column 8"),
    (b"[{},{},]", "trailing comma at line 1 column 8"),
    (b"[{},{},", "trailing characters at line 1 column 7"),
    (b"[{},{}", "EOF while parsing a list at line 1 column 6"),
    (b"  null  ", "invalid type: null, expected struct ComposerModules"
     " at line 1 column 6"),
    (b"5x", "invalid type: integer `5`, expected struct ComposerModules"
     " at line 1 column 1"),
    (b"5e-4", "invalid type: floating point `0.0005`, expected struct"
     " ComposerModules at line 1 column 4"),
    (b"-0", "invalid type: floating point `-0`, expected struct"
     " ComposerModules at line 1 column 2"),
    (b'"a\\n\\u0000\\u0301\'\\"\\\\"', "invalid type: string"
     " \"a\\n\\0\\u{301}'\\\"\\\\\", expected struct ComposerModules"
     " at line 1 column 22"),
    (b"nulL", "expected ident at line 1 column 4"),
    (b"-x", "invalid number at line 1 column 2"),
    (b"1.", "EOF while parsing a value at line 1 column 2"),
    (b"1e400", "number out of range at line 1 column 5"),
    (b"1e21474836479", "number out of range at line 1 column 13"),
    (b"0e21474836479", "invalid type: floating point `0`, expected struct"
     " ComposerModules at line 1 column 13"),
    (b'{"require":123456789012345678901.,"require-dev":{}}',
     "invalid number at line 1 column 34"),
    (b'{"x":1e999,"require":{},"require-dev":{}}', "ok {} {}"),
    (b'{"require":' + b"[" * 127 + b"]" * 127 + b',"require-dev":{}}',
     "recursion limit exceeded at line 1 column 138"),
    (b"[" * 128, "recursion limit exceeded at line 1 column 128"),
    (b'{"x":' + b"[" * 1000 + b"]" * 1000 + b',"require":1,"require-dev":2}',
     "ok u:1 u:2"),
    (b'{"require":{"\\ud800":1},"require-dev":{}}',
     "unexpected end of hex escape at line 1 column 20"),
    (b'{"require":{"\\udc00":1},"require-dev":{}}',
     "lone leading surrogate in hex escape at line 1 column 19"),
    (b'{"require":{"\\ud800\\u0041":1},"require-dev":{}}',
     "lone leading surrogate in hex escape at line 1 column 25"),
    (b'{"x":"\\ud800","require":{},"require-dev":{}}', "ok {} {}"),
    (b'{"require":{"a\nb":1},"require-dev":{}}',
     "control character (\\u0000-\\u001F) found while parsing a string"
     " at line 2 column 0"),
    (b'{"x":"a\nb"', "control character (\\u0000-\\u001F) found while"
     " parsing a string at line 1 column 7"),
    (b'{"require":"\\u12"}', "invalid escape at line 1 column 17"),
    (b'{"require":{"a\\u12', "EOF while parsing a string at line 1 column 18"),
    (b'{"x":[1,],"require":{},"require-dev":{}}',
     "expected value at line 1 column 9"),
    (b'{"x":{"a":1,},"require":{},"require-dev":{}}',
     "key must be a string at line 1 column 13"),
    (b'{"x":{"a":1,', "EOF while parsing an object at line 1 column 12"),
    (b'{"x":1.', "invalid number at line 1 column 7"),
    (b'{"require":1.', "EOF while parsing a value at line 1 column 13"),
    (b'{\n  "require": {\n    "a/b": "1.0"\n  },\n  "require-dev": {\n'
     b'    "c/d": "2.0",\n  }\n}', "trailing comma at line 7 column 3"),
]


def check_known():
    """Returns the known answers that the reference gets wrong."""
    wrong = []
    for text, want in KNOWN:
        got = reference(text).decode("utf-8")
        if not want.startswith("ok "):
            want = "error " + want
        if got != want:
            wrong.append((text, want, got))
    return wrong


# ---------------------------------------------------------------------------
# The generator. Values are built as small trees whose leaves keep their raw
# text, so that escapes and number spellings reach the manifest unchanged.

NAMES = [
    b"vendor/pkg", b"a/b", b"b/c", b"a", b"b", b"", b"php", b"ext-json",
    b"monolog/monolog", b"A/B", b"a/b ", b"x", b"name", b"description",
    b"require-dev ", b"requir", b"Require", b"REQUIRE-DEV", b"require_dev",
    b"autoload", b"config", b"a\\/b", b"\\u0061/b", b"caf\xc3\xa9/pkg",
]
TOP_NAMES = [
    b"require", b"require-dev", b"requir\\u0065", b"require\\u002ddev", b"\\u0072equire", b"require\\/dev",
    b"Require", b"require-Dev", b"requiree", b"require\\u0000", b"name",
    b"description", b"x", b"", b"type", b"license", b"extra", b"scripts",
]
ESCAPES = [
    b'\\"', b"\\\\", b"\\/", b"\\b", b"\\f", b"\\n", b"\\r", b"\\t",
    b"\\u0000", b"\\u001f", b"\\u001F", b"\\u0020", b"\\u0041", b"\\u007f",
    b"\\u0080", b"\\u00a0", b"\\u00e9", b"\\u00AD", b"\\u0301", b"\\u0378",
    b"\\u200b", b"\\u2028", b"\\u2029", b"\\u3000", b"\\ue000", b"\\ufeff",
    b"\\ufffd", b"\\uffff", b"\\ud83d\\ude00", b"\\uD83D\\uDE00",
    b"\\udbff\\udfff", b"\\ud800\\udc00", b"\\u0022", b"\\u005c", b"\\u000a",
    b"\\u000d", b"\\u0009", b"\\u0027", b"\\u1F600",
]
BAD_ESCAPES = [
    b"\\ud800", b"\\udc00", b"\\udfff", b"\\ud800\\n", b"\\ud800\\u0041",
    b"\\ud800\\ud800", b"\\ud800x", b"\\ud800\\", b"\\ud800\\u", b"\\x",
    b"\\q", b"\\U0041", b"\\u12G4", b"\\u12", b"\\u", b"\\", b"\\ud83d\\u",
    b"\\udbff\\ue000", b"\\ud800\\udbff", b"\\'", b"\\0", b"\\a",
]
RAW_CHARS = [
    "\u00e9", "\u4e2d", "\U0001F600", "\u0301", "\u00a0", "\u2028", "\ufeff",
    "\ue000", "\u0378", "\U0010ffff", "\u200d", "\u00ad", "\u0600", "'",
    "\u007f", "\u0085", "\u3000", "\U000E0001", "\U000F0000", "\ufe0f",
    "\u1100", "\U0001D165", "\u0903", "\u05d0",
]
RAW_CONTROL = [b"\t", b"\n", b"\r", b"\x00", b"\x01", b"\x1f", b"\x0c"]

NUMBERS = [
    b"0", b"-0", b"1", b"-1", b"42", b"0.0", b"-0.0", b"1.5", b"-1.5",
    b"1e2", b"1E2", b"1e+2", b"1e-2", b"5e-4", b"0e0", b"-0e-0", b"0.5e1",
    b"9223372036854775807", b"9223372036854775808", b"-9223372036854775808",
    b"-9223372036854775809", b"18446744073709551615", b"18446744073709551616",
    b"-18446744073709551615", b"-18446744073709551616", b"4294967296",
    b"123456789012345678901", b"1.7976931348623157e308",
    b"1.7976931348623158e308", b"1.7976931348623159e308",
    b"-1.7976931348623159e308", b"1e308", b"1e309", b"-1e309", b"1e400",
    b"1e-400", b"5e-324", b"2e-324", b"3e-324", b"2.4703282292062327e-324",
    b"2.4703282292062328e-324", b"4.9406564584124654e-324",
    b"2.2250738585072014e-308", b"1e2147483647", b"1e2147483648",
    b"1e21474836470", b"1e99999999999", b"1e-2147483647", b"1e-2147483648",
    b"1e-99999999999", b"0e99999999999", b"0.0e99999999999",
    b"0.000e2147483648", b"0.001e2147483648", b"-0.0e+99999999999",
    b"-5e-2147483649", b"1E+2147483647", b"0.1e2147483647",
    b"100000000000000000000000000000000000000000e-30", b"0.1", b"0.3",
    b"0.30000000000000004", b"123.456e-7", b"1e16", b"1e15", b"1e21",
    b"1e22", b"1e23", b"12345678901234567890123456789e-10",
    b"9007199254740993", b"-9007199254740993", b"1.0", b"100", b"1e0",
    b"0.000001", b"1e-7", b"123e-20", b"-2.5e-10", b"6.02214076e23",
    b"1.000000000000000000000000000000000000001",
    b"0.00000000000000000000000000000000000000000000001e20",
]
MAX_DOUBLE_DIGITS = (
    b"179769313486231570814527423731704356798070567525844996598917476803157"
    b"260780028538760589558632766878171540458953514382464234321326889464182"
    b"768467546703537516986049910576551282076245490090389328944075868508455"
    b"133942304583236903222948165808559332123348274797826204144723168738177"
    b"180919299881250404026184124858368")
BAD_NUMBERS = [
    b"-", b"-x", b"01", b"-01", b"00", b"1.", b"1.x", b"1ex", b"1e", b"1e+",
    b"1e-x", b"1.e5", b".5", b"+1", b"1..2", b"1e5.5", b"0x10", b"1_000",
    b"-.5", b"1.5e", b"1E-", b"--1", b"123456789012345678901.", b"Infinity",
    b"NaN", b"-Infinity", b"1e+-2",
]


class Raw:
    """A piece of JSON text kept as written."""

    def __init__(self, text):
        self.text = text


class Arr:
    def __init__(self, items):
        self.items = items


class Obj:
    def __init__(self, members):
        self.members = members  # list of (raw name body, value)


def gen_number(rng):
    r = rng.random()
    if r < 0.5:
        return rng.choice(NUMBERS)
    if r < 0.6:
        return rng.choice(BAD_NUMBERS)
    if r < 0.7:
        digits = str(rng.randrange(1, 10)) + "".join(
            rng.choice("0123456789") for _ in range(rng.choice(
                [18, 19, 20, 25, 40, 308, 309, 310, 400])))
        return (b"-" if rng.random() < 0.5 else b"") + digits.encode()
    if r < 0.75:
        return MAX_DOUBLE_DIGITS + rng.choice(
            [b"", b".5", b".4999", b"0", b"e0", b"e-1", b"9"])
    sign = rng.choice([b"", b"-"])
    if rng.random() < 0.3:
        ip = b"0"
    else:
        ip = str(rng.randrange(0, 10**rng.randrange(1, 25))).encode()
    frac = b""
    if rng.random() < 0.5:
        frac = b"." + "".join(rng.choice("0123456789") for _ in range(
            rng.randrange(1, 30))).encode()
    exp = b""
    if rng.random() < 0.7:
        e = rng.choice([
            rng.randrange(0, 30), rng.randrange(280, 330), 2147483647,
            2147483648, 2147483646, 21474836470, 2147483650, 10**12,
            rng.randrange(0, 10**rng.randrange(1, 15))])
        exp = (rng.choice([b"e", b"E"]) + rng.choice([b"", b"+", b"-"])
               + (b"0" * rng.choice([0, 0, 0, 1, 5])) + str(e).encode())
    return sign + ip + frac + exp


def gen_string_body(rng, bad=0.03):
    parts = []
    for _ in range(rng.choice([0, 1, 1, 2, 3, 5, 8])):
        r = rng.random()
        if r < 0.45:
            parts.append(rng.choice(NAMES).replace(b"\\", b"\\\\")
                         if rng.random() < 0.2 else rng.choice(NAMES))
        elif r < 0.7:
            parts.append(rng.choice(ESCAPES))
        elif r < 0.9:
            parts.append(rng.choice(RAW_CHARS).encode("utf-8"))
        elif r < 0.9 + bad:
            parts.append(rng.choice(BAD_ESCAPES))
        elif r < 0.9 + 2 * bad:
            parts.append(rng.choice(RAW_CONTROL))
        else:
            parts.append(b"x'y z")
    return b"".join(parts)


def gen_value(rng, depth, bad=0.03):
    r = rng.random()
    if depth <= 0 or r < 0.45:
        s = rng.random()
        if s < 0.4:
            return Raw(b'"' + gen_string_body(rng, bad) + b'"')
        if s < 0.75:
            if rng.random() < bad * 10:
                return Raw(gen_number(rng))
            return Raw(rng.choice(NUMBERS[:20]) if rng.random() < 0.7
                       else rng.choice(NUMBERS))
        if s < 0.97:
            return Raw(rng.choice([b"null", b"true", b"false"]))
        return Raw(rng.choice([b"nul", b"nulL", b"tru", b"fals", b"truee",
                               b"nan", b"True", b"x", b"'a'"]))
    if r < 0.7:
        return Arr([gen_value(rng, depth - 1, bad)
                    for _ in range(rng.choice([0, 1, 2, 3, 5]))])
    members = []
    for _ in range(rng.choice([0, 1, 2, 3, 4, 6])):
        name = rng.choice(NAMES) if rng.random() < 0.7 else \
            gen_string_body(rng, bad)
        members.append((name, gen_value(rng, depth - 1, bad)))
    if members and rng.random() < 0.2:
        members.append((members[0][0], gen_value(rng, depth - 1, bad)))
    return Obj(members)


def deep_value(rng, levels):
    """`levels` nested arrays or objects, the innermost empty or holding a
    scalar."""
    inner = rng.choice([None, b"1", b'"a"', b"null"])
    v = None if inner is None else Raw(inner)
    for _ in range(levels):
        if rng.random() < 0.6:
            v = Arr([v] if v else [])
        else:
            v = Obj([(b"k", v)] if v else [])
    return v


def gen_double_literal(rng):
    """A top-level number meant to read as a double: its description shows
    the shortest digits."""
    r = rng.random()
    if r < 0.4:
        bits = rng.getrandbits(64)
        x = struct.unpack(">d", struct.pack(">Q", bits))[0]
        if x != x or x in (float("inf"), float("-inf")):
            x = 1.0
        text = repr(x)
    elif r < 0.7:
        x = rng.uniform(-1e6, 1e6) * 10.0 ** rng.randrange(-30, 30)
        text = "%.*g" % (rng.randrange(1, 20), x)
    else:
        text = "%s%d.%de%d" % (rng.choice(["", "-"]), rng.randrange(10**9),
                               rng.randrange(10**9), rng.randrange(-330, 310))
    if "." not in text and "e" not in text:
        text += ".0"
    return text.replace("inf", "1e999").encode()


def random_characters(rng):
    """Raw characters from all planes (no quote, backslash or control byte)
    and escapes of any code unit outside the surrogates."""
    out = []
    for _ in range(rng.randrange(1, 12)):
        r = rng.random()
        if r < 0.5:
            cp = rng.choice([rng.randrange(0x80, 0x800),
                             rng.randrange(0x800, 0x10000),
                             rng.randrange(0x10000, 0x110000),
                             rng.randrange(0x20, 0x80)])
            if 0xD800 <= cp <= 0xDFFF or cp in (0x22, 0x5C):
                cp = 0x41
            out.append(chr(cp).encode("utf-8"))
        else:
            unit = rng.randrange(0x10000)
            if 0xD800 <= unit <= 0xDFFF:
                unit = rng.randrange(0x20)
            out.append(b"\\u%04x" % unit)
    return b"".join(out)


def gen_ws(rng):
    r = rng.random()
    if r < 0.6:
        return b""
    if r < 0.85:
        return rng.choice([b" ", b"\n", b"  ", b"\t", b"\r\n"])
    return bytes(rng.choice(WHITESPACE) for _ in range(rng.randrange(1, 6)))


def serialize(v, rng, out):
    if isinstance(v, Raw):
        out.append(v.text)
    elif isinstance(v, Arr):
        out.append(b"[")
        for n, item in enumerate(v.items):
            out.append(gen_ws(rng))
            if n:
                out.append(b",")
                out.append(gen_ws(rng))
            serialize(item, rng, out)
        out.append(gen_ws(rng))
        out.append(b"]")
    else:
        out.append(b"{")
        for n, (name, value) in enumerate(v.members):
            out.append(gen_ws(rng))
            if n:
                out.append(b",")
                out.append(gen_ws(rng))
            out.append(b'"' + name + b'"')
            out.append(gen_ws(rng))
            out.append(b":")
            out.append(gen_ws(rng))
            serialize(value, rng, out)
        out.append(gen_ws(rng))
        out.append(b"}")


PREFIXES = [b"", b"a", b"vendor/", b"vendor/package", b"vendor/package-na",
            b"vendor/package-name/", b"symfony/polyfill-mbstring-",
            b"\\u0000", b"a\\u0000", b"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"]


def long_name(rng):
    """A package name from a small pool of long shared prefixes, so that
    names agree in their first 8 or 16 bytes and some repeat."""
    return (rng.choice(PREFIXES) + rng.choice(PREFIXES[:4])
            + rng.choice([b"", b"x", b"y", b"\\u0000", b"\x7f", b"z" * 9,
                          b"\xf0\x9f\x98\x80"]))


def long_body(rng, bad):
    """A string body of plain bytes, long enough to be scanned in blocks,
    with at most one escape or stop byte at any offset."""
    body = bytearray(rng.choice([b"a", b"\xc3\xa9", b"~"])
                     * rng.randrange(0, 70))
    if rng.random() < 0.5:
        stop = rng.choice(ESCAPES + ([rng.choice(BAD_ESCAPES),
                                      rng.choice(RAW_CONTROL)]
                                     if rng.random() < bad * 5 else []))
        pos = rng.randrange(len(body) + 1)
        while pos and (body[pos - 1] & 0xC0) == 0xC0:
            pos -= 1  # not inside a two-byte character
        body[pos:pos] = stop
    return bytes(body)


def many_members(rng, bad):
    names = [long_name(rng) if rng.random() < 0.8 else long_body(rng, bad)
             for _ in range(rng.choice([15, 16, 17, 33, 60]))]
    if rng.random() < 0.4:
        names.sort()
    return Obj([(name, Raw(b'"' + long_body(rng, bad) + b'"'))
                for name in names])


def gen_section(rng, bad):
    r = rng.random()
    if r < 0.15:
        return many_members(rng, bad)
    if r < 0.6:
        members = []
        for _ in range(rng.choice([0, 1, 2, 3, 5, 8])):
            name = rng.choice(NAMES) if rng.random() < 0.6 else \
                gen_string_body(rng, bad)
            value = Raw(rng.choice([b'"^1.0"', b'"*"', b'">=2.1 <3"',
                                    b'"dev-main"', b'"1.0"']))
            if rng.random() < 0.2:
                value = gen_value(rng, 3, bad)
            members.append((name, value))
        if members and rng.random() < 0.15:
            members.append((rng.choice(members)[0], gen_value(rng, 1, bad)))
        return Obj(members)
    if r < 0.95:
        return gen_value(rng, 4, bad)
    return deep_value(rng, rng.choice([125, 126, 127, 128]))


def gen_manifest(rng):
    """One manifest-like text, before mutation."""
    bad = rng.choice([0.0, 0.0, 0.02, 0.1])
    family = rng.random()
    if family < 0.03:
        return gen_double_literal(rng)
    if family < 0.05:
        return b'"' + random_characters(rng) + b'"'
    r = rng.random()
    if r < 0.7:
        members = []
        names = [b"require", b"require-dev"]
        if rng.random() < 0.1:
            names.pop(rng.randrange(2))
        if rng.random() < 0.1:
            names.append(rng.choice([b"require", b"require-dev"]))
        for _ in range(rng.choice([0, 0, 1, 2, 4])):
            names.append(rng.choice(TOP_NAMES))
        rng.shuffle(names)
        for name in names:
            if name in (b"require", b"require-dev") or \
                    rng.random() < 0.3 and b"require" in name.lower():
                value = gen_section(rng, bad)
            elif rng.random() < 0.05:
                value = deep_value(rng, rng.choice([127, 128, 129, 1000]))
            else:
                value = gen_value(rng, 5, bad)
            members.append((name, value))
        top = Obj(members)
    elif r < 0.9:
        count = rng.choice([2, 2, 2, 2, 0, 1, 3])
        items = [gen_section(rng, bad) for _ in range(count)]
        if items and rng.random() < 0.05:
            items[0] = deep_value(rng, rng.choice([125, 126, 127]))
        top = Arr(items)
    else:
        top = gen_value(rng, 0, bad)
    out = [gen_ws(rng) if rng.random() < 0.3 else b""]
    serialize(top, rng, out)
    if rng.random() < 0.3:
        out.append(gen_ws(rng))
    return b"".join(out)


SIGNIFICANT = (b'{}[],:"\\ \t\n\r-+.eE0123456789ntfu/xl'
               + bytes(range(0x00, 0x20)) + b"\x7f")
TRAILERS = [b"x", b",", b" ", b"\n", b"{}", b"]", b"}", b" ,", b"\r\n\t ",
            b"\xef\xbb\xbf", b"0", b'"', b"/", b"\x00"]


def mutate(text, rng):
    for _ in range(rng.choice([1, 1, 1, 2, 3])):
        r = rng.random()
        n = len(text)
        pos = rng.randrange(n + 1)
        if r < 0.3:
            text = text[:pos]
        elif r < 0.45:
            text = text[:pos] + bytes([rng.choice(SIGNIFICANT)]) + text[pos:]
        elif r < 0.5:
            char = rng.choice(RAW_CHARS).encode("utf-8")
            text = text[:pos] + char + text[pos:]
        elif r < 0.65 and n:
            pos = min(pos, n - 1)
            text = text[:pos] + text[pos + 1:]
        elif r < 0.8 and n:
            pos = min(pos, n - 1)
            text = (text[:pos] + bytes([rng.choice(SIGNIFICANT)])
                    + text[pos + 1:])
        elif r < 0.83:
            text = b"\xef\xbb\xbf" + text
        elif r < 0.88:
            # A comma right before a closing bracket, or one dropped.
            closers = [i for i in range(n) if text[i] in b"]},"]
            if closers:
                pos = rng.choice(closers)
                if text[pos] == ord(","):
                    text = text[:pos] + text[pos + 1:]
                else:
                    text = text[:pos] + b"," + gen_ws(rng) + text[pos:]
        elif r < 0.93:
            text = text + rng.choice(TRAILERS)
        else:
            end = min(n, pos + rng.randrange(1, 12))
            text = text[:pos] + text[pos:end] + text[pos:]
    return text


def is_utf8(text):
    try:
        text.decode("utf-8")
    except UnicodeDecodeError:
        return False
    return True


def generate(seed, count):
    """`count` texts, the same ones for the same seed."""
    rng = random.Random(seed)
    texts = []
    while len(texts) < count:
        text = gen_manifest(rng)
        if rng.random() < 0.55:
            text = mutate(text, rng)
        if is_utf8(text):
            texts.append(text)
    return texts


# ---------------------------------------------------------------------------
# The comparison.


# Every short sequence of tokens after each prefix: structure, string bodies
# and number spellings, as (tokens, prefixes, longest sequence, suffixes).
ENUMERATIONS = [
    ([b"{", b"}", b"[", b"]", b",", b":", b'"require"', b'"require-dev"',
      b'"x"', b"1", b" ", b"\n", b"-", b'"', b"n"],
     [b"", b'{"x":', b'{"require":', b"[", b'{"require":1,"require-dev":',
      b"[1,", b'{"require":{"a":[', b'{"x":{"a":['], 4, [b""]),
    ([b"\xc3\xa9", b"\r", b"\t", b"\xef\xbb\xbf", b"{", b"}", b"]", b",",
      b'"require"', b"1"],
     [b"", b'{"x":', b'{"require":', b"[", b"[1,"], 3, [b""]),
    ([b"\\", b"u", b"d", b"8", b"0", b"c", b'"', b"n", b"\x01", b"\n", b"F",
      b"\xc3\xa9"],
     [b'"', b'{"require":{"', b'{"x":"', b'{"requir'], 5, [b""]),
    ([b"0", b"1", b"9", b"-", b"+", b".", b"e", b"E", b"x"],
     [b"", b'{"x":', b'{"require":', b"["], 6, [b"", b","]),
]


def enumerate_texts():
    for tokens, prefixes, longest, suffixes in ENUMERATIONS:
        for prefix in prefixes:
            for n in range(longest + 1):
                for combo in itertools.product(tokens, repeat=n):
                    middle = b"".join(combo)
                    for suffix in suffixes:
                        yield prefix + middle + suffix


def run_batch(tool, texts):
    data = b"".join(b"%d\n%s" % (len(t), t) for t in texts)
    proc = subprocess.run([tool], input=data, stdout=subprocess.PIPE,
                          check=True)
    out = proc.stdout
    results = []
    i = 0
    while i < len(out):
        nl = out.index(b"\n", i)
        size = int(out[i:nl])
        results.append(out[nl + 1:nl + 1 + size])
        i = nl + 1 + size
    if len(results) != len(texts):
        sys.exit("batch tool gave %d results for %d texts"
                 % (len(results), len(texts)))
    return results


def show_text(text, limit=400):
    if len(text) <= limit:
        return repr(text)
    return "%r ... (%d bytes) ... %r" % (text[:limit // 2], len(text),
                                          text[-limit // 2:])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--batch", help="path of the decode_batch tool")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--seeds", type=int, default=1,
                        help="number of seeds from --seed on")
    parser.add_argument("--count", type=int, default=4000)
    parser.add_argument("--show", type=int, default=5)
    parser.add_argument("--decode", help="print the reference line for FILE")
    parser.add_argument("--enumerate", action="store_true",
                        help="compare on every short token sequence (about"
                        " seven million texts) instead of generated texts")
    args = parser.parse_args()
    if args.decode:
        with open(args.decode, "rb") as f:
            sys.stdout.buffer.write(reference(f.read()) + b"\n")
        return 0
    if not args.batch:
        parser.error("--batch or --decode is needed")
    wrong = check_known()
    for text, want, got in wrong:
        print("reference wrong on a known answer\n  text:     %s\n"
              "  expected: %s\n  got:      %s" % (show_text(text), want, got))
    if wrong:
        return 1
    mismatches = 0
    total = 0
    kinds = {}
    if args.enumerate:
        everything = list(enumerate_texts())
        batches = [everything[i:i + 100000]
                   for i in range(0, len(everything), 100000)]
    else:
        batches = []
        for seed in range(args.seed, args.seed + args.seeds):
            texts = generate(seed, args.count)
            if seed == args.seed:
                texts = [text for text, _ in KNOWN] + texts
            batches.append(texts)
    for seed, texts in enumerate(batches, args.seed):
        got = run_batch(args.batch, texts)
        for text, actual in zip(texts, got):
            expected = reference(text)
            total += 1
            kind = expected.split(b" at line")[0][:30] \
                if expected.startswith(b"error") else b"ok"
            kinds[kind] = kinds.get(kind, 0) + 1
            if expected == actual:
                continue
            mismatches += 1
            if mismatches <= args.show:
                where = "enumeration" if args.enumerate else "seed %d" % seed
                print("mismatch (%s)\n  text:     %s\n  expected: %s\n"
                      "  got:      %s" % (where, show_text(text),
                                          expected.decode("utf-8", "replace"),
                                          actual.decode("utf-8", "replace")))
    print("%d texts, %d mismatches" % (total, mismatches))
    if os.environ.get("REFERENCE_DECODER_KINDS"):
        for kind, n in sorted(kinds.items(), key=lambda kv: -kv[1]):
            print("%7d %s" % (n, kind.decode("utf-8", "replace")))
    return 1 if mismatches else 0


if __name__ == "__main__":
    sys.exit(main())
