// What each plugin registers, against its notes file: the records in order, the host
// entries its start asks for, the fixed result of every function the file marks as fixed, and
// which functions the records share.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "testhost/notes_file.h"
#include "testhost/notes_judgement.h"
#include "testhost/plugin_host.h"
#include "testhost/sweep.h"
#include "tests/support/notes_files.h"
#include "tests/support/started_plugin.h"

using namespace testhost;

namespace {

struct PluginInterface {
    const char *dll;
    const char *notesFile;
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
void PrintTo(const PluginInterface &p, std::ostream *out) { *out << p.dll << " against " << p.notesFile; }

class RegisteredInterface : public ::testing::WithParamInterface<PluginInterface>, public testsupport::StartedPlugin {
  protected:
    RegisteredInterface() : StartedPlugin(GetParam().dll) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartedPlugin::SetUp());
        std::string error;
        notes = readNotesFile(testsupport::notesFilePath(GetParam().notesFile), error);
        ASSERT_EQ(error, "");
        ASSERT_FALSE(notes.lines.empty());
    }

    NotesFile notes;
};

TEST_P(RegisteredInterface, StartUpRegistersExactlyTheExpectedRecordsInOrder) {
    EXPECT_EQ(joinLines(interfaceDifferences(notes.file, notes.lines, describeInterface(host))), "");
}

// Each entry the start uses is asked for once; the version entry first.
TEST_P(RegisteredInterface, StartUpAsksForEachOfItsEntriesOnce) {
    EXPECT_EQ(host.resolver().requestLog(), GetParam().startRequests);
}

// The whole judgement of the notes: the fixed functions give their results and ask the host for
// nothing, not even an entry point; every entry point asked for is listed.
TEST_P(RegisteredInterface, FixedFunctionsGiveTheirResultsAndChangeNothing) {
    NotesJudgement judged = judgeAgainstNotes(host, notes);
    for (const std::string &line : judged.lines()) ADD_FAILURE() << line;
    EXPECT_EQ(judged.functionsCalled, GetParam().fixedFunctions);
    EXPECT_EQ(host.resolver().requestLog(), GetParam().startRequests);
}

// Every function word of a class or extension record and its tables belongs to that record alone;
// globals use none of the classes' functions. Repeats within one record are the "same as" words of
// the notes file.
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

// Beside each other, the plugins define the types their notes say they use from one another: each
// `uses "T" from P` line names a class that P registers.
TEST(PluginsSideBySide, EachTypeUsedFromAnotherPluginIsAClassItRegisters) {
    for (const PluginInterface &p : plugins) {
        std::string error;
        NotesFile notes = readNotesFile(testsupport::notesFilePath(p.notesFile), error);
        ASSERT_EQ(error, "");
        for (const NotesUse &use : notes.uses) {
            SCOPED_TRACE(notes.file + ":" + std::to_string(use.lineNumber));
            PluginHost other(use.plugin + ".dll");
            ASSERT_TRUE(other.loaded()) << other.loadError();
            other.start();
            const std::vector<Registration::Class> &classes = other.registration().classes;
            EXPECT_TRUE(std::any_of(classes.begin(),
                                    classes.end(),
                                    [&](const Registration::Class &c) { return !c.extension && c.name == use.type; }))
                << use.plugin << " registers no class \"" << use.type << "\"";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Plugins, RegisteredInterface, ::testing::ValuesIn(plugins), [](const auto &info) {
    std::string name = info.param.dll;
    return name.substr(0, name.find('.'));
});

}  // namespace
