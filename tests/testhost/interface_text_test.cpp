// The registered interface compared with an expected-interface file, and the notes on what a
// record's functions do (testhost/interface_text.h).
#include <gtest/gtest.h>

#include "testhost/interface_text.h"

using namespace testhost;

namespace {

// Every line that differs, once each: a line left out or added in the middle is that line alone,
// not every line after it.
TEST(InterfaceDifferences, NameEachLineThatDiffersOnce) {
    auto file = [](std::vector<std::string> texts) {
        std::vector<ExpectedLine> out;
        for (size_t i = 0; i < texts.size(); ++i) out.push_back({texts[i], "", static_cast<int>(i + 10)});
        return out;
    };
    auto plugin = [](std::vector<std::string> texts) {
        std::vector<DescribedLine> out;
        for (const std::string &t : texts) out.push_back({t, {}});
        return out;
    };
    const std::vector<std::string> registered = {"version 6", "class A", "  method 1", "  method 2", "global 1"};
    const struct {
        const char *what;
        std::vector<std::string> fileSays;
        std::vector<std::string> differences;
    } cases[] = {
        {"the same lines", registered, {}},
        {"a line changed",
         {"version 6", "class A", "  method 1", "  method 9", "global 1"},
         {"f:13: the file says \"  method 9\"; the plugin registered \"  method 2\""}},
        {"a line left out",
         {"version 6", "class A", "  method 2", "global 1"},
         {"f:12: before this line, the plugin registered \"  method 1\""}},
        {"a line added",
         {"version 6", "class A", "  method 1", "  method 1b", "  method 2", "global 1"},
         {"f:13: the file says \"  method 1b\"; the plugin registered no such line"}},
        {"lines beyond the plugin's",
         {"version 6", "class A", "  method 1", "  method 2", "global 1", "global 2"},
         {"f:15: the file says \"global 2\"; the plugin registered nothing more"}},
        {"the file ends early",
         {"version 6", "class A", "  method 1"},
         {"f: the file ends; the plugin registered \"  method 2\"",
          "f: the file ends; the plugin registered \"global 1\""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing whole lists also fixes the order of the findings and fails on an extra one.
        EXPECT_EQ(interfaceDifferences("f", file(c.fileSays), plugin(registered)), c.differences);
    }
}

TEST(Behaviours, ReadTheNotesOfExpectedInterfaceFiles) {
    struct Case {
        const char *note;
        Behaviour::Reading reading;
        int32_t integer;
        bool assignmentDoesNothing;
    };
    // Two parts of a note are read separately: "returns nil; assignment does nothing" gives
    // ReturnsNil and also sets the flag. "returns 0.0" has a reading of its own, apart from
    // ReturnsInteger, and the text after "acts:" shows up in none of the fields checked here.
    const Case cases[] = {
        {"returns false", Behaviour::ReturnsFalse, 0, false},
        {"returns true", Behaviour::ReturnsTrue, 0, false},
        {"returns nil; assignment does nothing", Behaviour::ReturnsNil, 0, true},
        {"returns 0.0", Behaviour::ReturnsZeroPoint, 0, false},
        {"returns -2", Behaviour::ReturnsInteger, -2, false},
        {"returns 12", Behaviour::ReturnsInteger, 12, false},
        {"does nothing", Behaviour::DoesNothing, 0, false},
        {"acts: shows a message box", Behaviour::Acts, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.note);
        std::string error;
        Behaviour b = parseBehaviour(c.note, error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(b.reading, c.reading);
        EXPECT_EQ(b.integer, c.integer);
        EXPECT_EQ(b.assignmentDoesNothing, c.assignmentDoesNothing);
    }
    // The parsed value is dropped because a refused note shows itself through error; "returns 1x"
    // must not pass as 1.
    for (const char *bad : {"returns", "returns 1x", "gives false", ""}) {
        std::string error;
        parseBehaviour(bad, error);
        EXPECT_NE(error, "") << bad;
    }
}

}  // namespace
