// What each plugin registers, against its expected-interface file: the records in order, the host
// entries its start asks for, the fixed result of every function the file marks as fixed, and
// which functions the records share.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "testhost/interface_text.h"
#include "testhost/plugin_host.h"
#include "testhost/sweep.h"
#include "tests/support/expected_interface.h"
#include "tests/support/started_plugin.h"

using namespace testhost;

namespace {

struct PluginInterface {
    const char *dll;
    const char *expectedFile;
    std::vector<std::string> startRequests;  // what a start asks the resolver for, in order
    int fixedFunctions;                      // the functions the sweep calls
};

const PluginInterface plugins[] = {
    // 21 readings, 17 do-nothing assignments, 5 globals.
    {"VRKWindowPlugin.dll",
     "VRKWindowPlugin.txt",
     {"RegisterPluginVersion", "PluginRegisterClassExtension", "PluginRegisterMethod"},
     43},
    // MenuVRK 31 readings and 23 assignments, MenuBarVRK 18 and 15, "PopupMenu" 1, "application" 2.
    {"VRKMenuPlugin.dll",
     "VRKMenuPlugin.txt",
     {"RegisterPluginVersion", "PluginRegisterClass", "PluginRegisterClassExtension"},
     90},
    // 71 globals; 195 functions of the classes: 13 getters, 172 methods, and the 10 assignments of
    // CFStringVRK methods 1 to 10.
    {"VRKCFPlugin.dll",
     "VRKCFPlugin.txt",
     {"RegisterPluginVersion", "PluginRegisterClass", "PluginRegisterMethod"},
     266},
    // The scrap's 14 methods and the application listener's "CreateTypeStringWithOSType".
    {"VRKCarbonEventsPlugin.dll", "VRKCarbonEventsPlugin.txt", {"RegisterPluginVersion", "PluginRegisterClass"}, 15},
};

// GoogleTest prints a parameter with this instead of its bytes.
void PrintTo(const PluginInterface &p, std::ostream *out) { *out << p.dll << " against " << p.expectedFile; }

// "<file>:<line>: <what>" for a finding of the sweep ("line 45 method 11 ...: gave integer -5"),
// with what the note on that line says, so that a failure names the place to look at and both
// sides of the disagreement.
std::string located(const std::string &finding, const std::string &file, const std::vector<ExpectedLine> &expected) {
    static const std::regex lineWord(R"(^line (\d+) +(.*?)(: gave |: )(.*)$)");
    std::smatch m;
    if (!std::regex_match(finding, m, lineWord)) return file + ": " + finding;
    int number = std::stoi(m[1].str());
    auto line =
        std::find_if(expected.begin(), expected.end(), [&](const ExpectedLine &e) { return e.lineNumber == number; });
    std::string note = line == expected.end() ? "" : "; the note says \"" + line->note + "\"";
    std::string what = m[3].str() == ": gave " ? "the DLL gave " + m[4].str() : m[4].str();
    return file + ":" + m[1].str() + ": " + m[2].str() + ": " + what + note;
}

class RegisteredInterface : public ::testing::WithParamInterface<PluginInterface>, public testsupport::StartedPlugin {
  protected:
    RegisteredInterface() : StartedPlugin(GetParam().dll) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartedPlugin::SetUp());
        expected = testsupport::expectedInterface(GetParam().expectedFile);
        ASSERT_FALSE(expected.empty());
        described = describeInterface(host);
    }

    std::string firstDifference() const { return testhost::firstDifference(file(), expected, described); }
    std::string file() const { return testsupport::interfaceFile(GetParam().expectedFile); }

    std::vector<ExpectedLine> expected;
    std::vector<DescribedLine> described;
};

TEST_P(RegisteredInterface, StartUpRegistersExactlyTheExpectedRecordsInOrder) { EXPECT_EQ(firstDifference(), ""); }

// Each entry the start uses is asked for once; the version entry first.
TEST_P(RegisteredInterface, StartUpAsksForEachOfItsEntriesOnce) {
    EXPECT_EQ(host.resolver().requestLog(), GetParam().startRequests);
}

// The fixed functions ask the host for nothing, not even an entry point.
TEST_P(RegisteredInterface, FixedFunctionsGiveTheirResultsAndChangeNothing) {
    ASSERT_EQ(firstDifference(), "");
    SweepResult sweep = sweepFixedResults(host, described, expected);
    for (const std::string &finding : sweep.findings) ADD_FAILURE() << located(finding, file(), expected);
    EXPECT_EQ(sweep.functionsCalled, GetParam().fixedFunctions);
    EXPECT_EQ(host.resolver().requestLog(), GetParam().startRequests);
}

// Every function word of a class or extension record and its tables belongs to that record alone;
// globals use none of the classes' functions. Repeats within one record are the "same as" words of
// the interface file.
TEST_P(RegisteredInterface, NoFunctionServesTwoClasses) {
    std::map<PluginFunction, std::set<std::string>> owners;
    auto note = [&](PluginFunction fn, const std::string &owner) {
        if (fn && !isStandardAccessor(fn)) owners[fn].insert(owner);
    };
    for (const RegisteredClass &rc : host.classes()) {
        const ClassDefinition &c = *rc.record;
        std::string owner = std::string(rc.extension ? "extension " : "class ") + c.name;
        note(c.constructor, owner);
        note(c.destructor, owner);
        for (uint32_t i = 0; i < c.propertyCount; ++i) {
            note(c.properties[i].getter, owner);
            note(c.properties[i].setter, owner);
        }
        for (uint32_t i = 0; i < c.methodCount; ++i) {
            note(c.methods[i].function, owner);
            note(c.methods[i].assignFunction, owner);
        }
    }
    for (const MethodDefinition *m : host.globalMethods()) note(m->function, "global functions");
    ASSERT_FALSE(owners.empty());
    for (const auto &[fn, names] : owners) {
        std::string list;
        for (const std::string &n : names) list += " " + n;
        EXPECT_EQ(names.size(), 1u) << "one function serves" << list;
    }
}

INSTANTIATE_TEST_SUITE_P(Plugins, RegisteredInterface, ::testing::ValuesIn(plugins), [](const auto &info) {
    std::string name = info.param.dll;
    return name.substr(0, name.find('.'));
});

}  // namespace
