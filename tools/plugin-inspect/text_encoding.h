// Text crossing between the plugin, Windows and the report. Everything plugin-inspect prints is
// UTF-8. Record texts are in the host's 8-bit code page, taken here to be Windows-1252; paths and
// command-line arguments come from Windows as UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace inspect {

// A Windows-1252 text as UTF-8. The five bytes that code page leaves unassigned (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) become the C1 controls of the same number, as Windows itself converts them.
std::string utf8FromCodePage1252(std::string_view text);

// UTF-16 from Windows as UTF-8 (an unpaired surrogate becomes U+FFFD), and back.
std::string utf8FromWide(std::wstring_view text);
std::wstring wideFromUtf8(std::string_view text);

// A UTF-8 text on one line, for a line of text or of standard error: line breaks and other
// controls (C0, DEL and C1, and the Unicode line and paragraph separators) shown as escapes.
std::string oneLine(std::string_view utf8);

// One code point, appended to `out` as UTF-8.
void appendUtf8(std::string &out, char32_t c);

// How many characters a UTF-8 text shows: its code points.
size_t displayWidth(std::string_view utf8);

}  // namespace inspect
