// The test host and plugin-inspect judge a plugin's records alike: each plugin below starts in the
// test host and is inspected, and the faults the host notes among its problems are the lines
// plugin-inspect refuses the plugin with, word for word; a plugin one accepts, the other accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "testhost/described_interface.h"
#include "testhost/plugin_host.h"
#include "testhost/record_check.h"
#include "tests/tools/plugin-inspect/inspect_run.h"

namespace {

struct Judged {
    const char *plugin;
    DWORD exitCode;    // plugin-inspect's
    const char *says;  // how one of the faults begins, after "records do not hold together: "; null: none
};

const Judged judgedPlugins[] = {
    // Valid plugins.
    {"VRKWindowPlugin", 0, nullptr},
    {"hostile_eight_bit_texts", 0, nullptr},
    {"broken_full_table", 0, nullptr},
    // Records that cannot be read (plugin-inspect prints no report).
    {"broken_null_name", 7, "class name is null"},
    {"broken_count_without_table", 7, "class BrokenVRK methods: a count of 3 without a table"},
    {"broken_absurd_count", 7, "class BrokenVRK methods: an absurd count of 2147483647"},
    {"broken_outside_pointer", 7, "class BrokenVRK method 1 declaration does not end inside the plugin (0x00000010)"},
    {"broken_table_past_end", 7, "class BrokenVRK methods table points outside the plugin (0x"},
    // Records that do not hold together (plugin-inspect prints the report as well).
    {"hostile_version_never", 7, "the record version was never announced (RegisterPluginVersion was not called)"},
    {"hostile_version_twice", 7, "the record version was announced twice (6, 6), not once"},
    {"hostile_version_five", 7, "the record version announced is 5, not 6"},
    {"hostile_superclass_loop", 7, "the superclasses of \"EggVRK\" form a loop: EggVRK -> ChickenVRK -> EggVRK"},
    {"hostile_unknown_superclass",
     7,
     "class \"OrphanVRK\" has the superclass \"NoSuchParentVRK\", which is neither registered by the plugin nor a host "
     "class"},
    {"hostile_duplicate_class", 7, "class \"TwiceVRK\" is registered twice"},
    {"hostile_superclass_later",
     7,
     "class \"ChickVRK\" is handed over before its superclass \"HenVRK\", which the host then does not know yet"},
    {"hostile_absurd_data_size", 7, "class \"HugeVRK\" has an absurd dataSize of 1073741824 bytes (more than 1048576)"},
    {"hostile_empty_texts", 7, "class record 1 method 1 has an empty declaration"},
};

// plugin-inspect's lines on standard error, without the "plugin-inspect: NAME: " each begins with.
std::vector<std::string> inspectorLines(const std::string &err, const std::string &dll) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    std::string prefix = "plugin-inspect: " + dll + ": ";
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line);
    return lines;
}

TEST(RecordJudgement, TheTestHostAndPluginInspectFindTheSameFaults) {
    for (const Judged &c : judgedPlugins) {
        SCOPED_TRACE(c.plugin);
        std::string dll = std::string(c.plugin) + ".dll";
        std::vector<std::string> hostProblems;
        {
            testhost::PluginHost host(dll);
            ASSERT_TRUE(host.loaded()) << host.loadError();
            host.start();
            hostProblems = host.problems();
        }
        inspecttest::Outcome run = inspecttest::inspect("--summary " + dll);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        std::vector<std::string> inspected = inspectorLines(run.err, dll);
        EXPECT_EQ(hostProblems, inspected) << "test host:\n"
                                           << testhost::joinLines(hostProblems) << "plugin-inspect:\n"
                                           << run.err;
        if (c.says) {
            std::string begins = testhost::RecordsDoNotHoldTogether + std::string(c.says);
            EXPECT_TRUE(std::any_of(inspected.begin(), inspected.end(), [&](const std::string &line) {
                return line.rfind(begins, 0) == 0;
            })) << run.err;
        } else {
            EXPECT_TRUE(inspected.empty()) << run.err;
        }
    }
}

}  // namespace
