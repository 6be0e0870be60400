"""A text on one line, as plugin-inspect writes its own lines (oneLine in
tools/plugin-inspect/text_encoding.cpp): the runner's lines, plugin-diff's and the reference
pages' texts, so that no text can break a line, forge one or hide what follows it.

Line feed, carriage return and tab are \\n, \\r and \\t; the other C0 controls and DEL are \\xNN; the
C1 controls (U+0080 to U+009F) and the line and paragraph separators (U+2028, U+2029) are \\uNNNN;
hexadecimal digits in upper case. Everything else stays as it is, backslashes too, so a line
escaped once is escaped again unchanged (the runner escapes the lines plugin-inspect has escaped
already). A Python text can also hold a lone surrogate (from a \\udNNN escape in a JSON report, or a
byte of a path that is not UTF-8), which no UTF-8 text holds and none can be written as: it is
\\uNNNN too. tests/tools/one_line_cases.json holds the cases both languages are tested on.

Every program that imports it is beside it, in kit/ of the source tree and in the kit's
share/vrk-plugin-kit/.
"""
import re

_NAMED = {"\n": "\\n", "\r": "\\r", "\t": "\\t"}
_ESCAPED = re.compile("[\x00-\x1f\x7f-\x9f\u2028\u2029\ud800-\udfff]")


def _escape(ch):
    o = ord(ch)
    return _NAMED.get(ch) or (f"\\x{o:02X}" if o < 0x20 or o == 0x7F else f"\\u{o:04X}")


def one_line(text):
    """text on one line: its controls, separators and lone surrogates escaped."""
    return _ESCAPED.sub(lambda m: _escape(m.group()), text)
