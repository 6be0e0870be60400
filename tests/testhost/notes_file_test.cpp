// A notes file compared with the registered interface (testhost/notes_file.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testhost/notes_file.h"

using namespace testhost;

namespace {

// Every line that differs, once each: a line left out or added in the middle is that line alone,
// not every line after it.
TEST(InterfaceDifferences, NameEachLineThatDiffersOnce) {
    // The third field is the line number a finding has to print, here the index plus 10: "global
    // 2", the sixth text of its case, is reported as f:15.
    auto file = [](std::vector<std::string> texts) {
        std::vector<NotesLine> out;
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
        // An empty expected list means full agreement, so the first case also guards against
        // findings where nothing differs.
        EXPECT_EQ(interfaceDifferences("f", file(c.fileSays), plugin(registered)), c.differences);
    }
}

}  // namespace
