// The one-line form of a text for a report line or standard error: every character that could
// break a line or hide what follows is an escape.
#include <gtest/gtest.h>

#include "tools/plugin-inspect/text_encoding.h"

namespace {

TEST(TextEncoding, OneLineEscapesWhatCouldBreakALine) {
    const struct {
        const char *text, *shown;
    } cases[] = {
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {"bell\x07 escape\x1B", "bell\\x07 escape\\x1B"},
        {"delete\x7F", "delete\\x7F"},
        {"next line\xC2\x85", "next line\\u0085"},
        {"line\xE2\x80\xA8paragraph\xE2\x80\xA9", "line\\u2028paragraph\\u2029"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},  // printable characters stay
    };
    for (const auto &c : cases) EXPECT_EQ(inspect::oneLine(c.text), c.shown) << c.text;
}

}  // namespace
