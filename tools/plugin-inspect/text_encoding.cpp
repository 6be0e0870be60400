/*
 * Converts text between Windows-1252, UTF-16 and UTF-8, and prepares UTF-8 for display by counting
 * its characters and escaping what would break a line. Both conversions to UTF-8 work out code
 * points and hand them to appendUtf8(); the way back to UTF-16 is left to Windows.
 */
#include "tools/plugin-inspect/text_encoding.h"

#include <cstdio>

#include <windows.h>

namespace inspect {

namespace {

// Windows-1252 0x80..0x9F; the rest of the upper half is Latin-1, whose code points equal its bytes.
constexpr char16_t upperControls1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

// Expects a code point up to U+10FFFF that is no surrogate; neither is checked. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void appendUtf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string utf8FromCodePage1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // The bytes must be unsigned: a negative char would pass the first test and be copied raw.
    // Byte 0x80 becomes U+20AC through the table, 0xE9 becomes U+00E9 directly.
    for (unsigned char b : text) {
        if (b < 0x80)
            out += static_cast<char>(b);
        else if (b < 0xA0)
            appendUtf8(out, upperControls1252[b - 0x80]);
        else
            appendUtf8(out, b);
    }
    return out;
}

std::string utf8FromWide(std::wstring_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char16_t>(text[i]);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            // A surrogate without its partner has no valid UTF-8 form, so the replacement
            // character stands in for it.
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::wstring wideFromUtf8(std::string_view text) {
    // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here.
    // Otherwise the first call measures and the second fills; a failed measurement gives an empty
    // string.
    if (text.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

size_t displayWidth(std::string_view utf8) {
    size_t n = 0;
    // Counts every byte except continuation bytes, hence code points: C3 A9 counts once. Wide and
    // combining characters also count as one each.
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace inspect

namespace inspect {

// Backslashes already in the text are copied unchanged, so the result is for reading and cannot be
// reliably turned back.
std::string oneLine(std::string_view s) {
    std::string out;
    auto escape = [&](const char *format, unsigned code) {
        char buf[12];
        std::snprintf(buf, sizeof buf, format, code);
        out += buf;
    };
    for (size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        auto next = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7F)
            escape("\\x%02X", c);
        else if (c == 0xC2 && next(1) >= 0x80 && next(1) < 0xA0)
            escape("\\u%04X", next(1)), i += 1;
        else if (c == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9))
            escape("\\u%04X", 0x2000 | (next(2) & 0x3F)), i += 2;
        else
            out += static_cast<char>(c);
    }
    return out;
}

}  // namespace inspect
