// The judgement against a notes file on made-up registrations and notes: which undefined types the
// uses lines account for, and the entry lines against what a whole program's tests asked for.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "testhost/notes_judgement.h"
#include "tests/support/registration_samples.h"

namespace {

using testhost::NotesFile;
using testhost::Registration;

// Notes whose record lines 0, 1 and 2 (the registration's) stand on lines 16, 17 and 18 of the
// file, with a uses line for each type given.
NotesFile notesUsing(const std::vector<std::string> &types) {
    NotesFile notes;
    notes.file = "interface/JournalPlugin.txt";
    for (int line : {16, 17, 18}) notes.lines.push_back({"", "", line});
    for (const std::string &type : types) notes.uses.push_back({type, "OtherPlugin", 30});
    return notes;
}

// A class on line 0 whose property (line 1) has the type "Strng" and whose method (line 2) names
// "CFStringVRK".
Registration journal() {
    Registration r;
    Registration::Class c;
    c.name = "JournalEntryVRK";
    c.line = 0;
    c.properties.push_back(testhost::samples::property("Text", "Strng"));
    c.properties.back().line = 1;
    c.methods.push_back(testhost::samples::method("Label as CFStringVRK"));
    c.methods.back().line = 2;
    r.classes.push_back(c);
    return r;
}

const std::string Strng =
    "interface/JournalPlugin.txt:17: \"Strng\" (first named in class \"JournalEntryVRK\" property 1) is named but "
    "not defined here: did you mean \"String\"? If another plugin defines it, a line uses \"Strng\" from "
    "THAT_PLUGIN says so";
const std::string CFString =
    "interface/JournalPlugin.txt:18: \"CFStringVRK\" (first named in class \"JournalEntryVRK\" method 1) is named "
    "but not defined here. If another plugin defines it, a line uses \"CFStringVRK\" from THAT_PLUGIN says so";

TEST(NotesJudgement, AUsesLineAccountsForTheTypeItNamesAlone) {
    const struct {
        const char *what;
        std::vector<std::string> uses;
        std::vector<std::string> findings;
    } cases[] = {
        {"no uses line", {}, {Strng, CFString}},
        {"a uses line for one type, not the other", {"CFStringVRK"}, {Strng}},
        {"a uses line names the type in another case", {"cfstringvrk"}, {Strng}},
        {"a uses line for each", {"CFStringVRK", "Strng"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(testhost::typesNotAccountedFor(journal(), notesUsing(c.uses)), c.findings);
    }
}

TEST(NotesJudgement, TheProgramsEntryPointsAgainstTheEntryLinesBothWays) {
    NotesFile notes = notesUsing({});
    notes.entries = {{"RegisterPluginVersion", "start-up", 10}, {"REALUnlockString", "Close", 11}};
    const std::string unlisted =
        "interface/JournalPlugin.txt: the plugin asked for the host entry point "
        "\"HostNewString\" in these tests, which no entry line lists (entry "
        "\"HostNewString\" -- where it asks for it)";
    const std::string unasked =
        "interface/JournalPlugin.txt:11: entry \"REALUnlockString\" is listed, but none of these tests asked for it";
    const struct {
        const char *what;
        std::set<std::string> asked;
        std::vector<std::string> findings;
    } cases[] = {
        {"each listed one asked for", {"RegisterPluginVersion", "REALUnlockString"}, {}},
        {"one asked for that is not listed",
         {"RegisterPluginVersion", "REALUnlockString", "HostNewString"},
         {unlisted}},
        {"one listed that none asked for", {"RegisterPluginVersion"}, {unasked}},
        {"both", {"RegisterPluginVersion", "HostNewString"}, {unlisted, unasked}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(testhost::entryPointsOfTheProgram(notes, c.asked), c.findings);
    }
    // After tests that failed, one listed and not asked for may follow from them.
    EXPECT_EQ(testhost::entryPointsOfTheProgram(notes, {"RegisterPluginVersion", "HostNewString"}, true),
              (std::vector<std::string>{unlisted,
                                        unasked + "; this may follow from the tests that failed, if one of them "
                                                  "stopped before it asked"}));
}

}  // namespace
