// plugin-inspect on real plugins and on broken input: a report, or one clear line and a non-zero
// exit, never a crash or a hang.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/tools/plugin-inspect/inspect_run.h"

namespace {

using inspecttest::fileBytes;
using inspecttest::inspect;
using inspecttest::lineCount;
using inspecttest::Outcome;
using inspecttest::readReport;
using inspecttest::writeFile;
using nlohmann::json;

// The text report is checked in fragments that keep their line breaks, so a heading, its count and
// the first entry under it must stand directly together, while the rest of the report is free to
// change.
TEST(PluginInspect, ReportsWhatTheWindowPluginRegistered) {
    Outcome run = inspect("VRKWindowPlugin.dll");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("VRKWindowPlugin.dll: record version 6\n"), std::string::npos) << run.out;
    // The whole line is matched up to its newline: the three entry points must come in this order
    // and nothing may follow them.
    EXPECT_NE(run.out.find("host entry points asked for, in order: RegisterPluginVersion (start-up), "
                           "PluginRegisterClassExtension (start-up), PluginRegisterMethod (start-up)\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Extension of host class window\n  methods (27)\n    CollapsableVRK as Boolean\n"),
              std::string::npos);
    EXPECT_NE(run.out.find("Global methods (5)\n  MenuBarHeightVRK as integer\n"), std::string::npos);
}

// Each field of `expected` in `got`, as it is there, an object's fields each in turn: a field a
// report adds later changes nothing here.
void expectFields(const json &got, const json &expected, const std::string &where = "") {
    // Anything but an object is compared whole, so an array must match in length and order; the
    // leniency towards extra fields applies to objects alone.
    if (!expected.is_object()) {
        EXPECT_EQ(got, expected) << where;
        return;
    }
    for (const auto &[field, value] : expected.items()) {
        // A missing field ends this call before at() could throw on it. Being an ASSERT in a
        // helper, it does not end the calling test or the outer levels of the recursion.
        ASSERT_TRUE(got.contains(field)) << where << "." << field;
        // The path grows with the depth, so a mismatch in the kind of a declaration is reported as
        // ".declared.kind".
        expectFields(got.at(field), value, where + "." + field);
    }
}

// Reads one plugin's JSON twice, without and with a notes file. The fields taken from the records
// must be there both times; what the notes add is null the first time.
TEST(PluginInspect, JsonCarriesTheRecordsAndTheirNotes) {
    Outcome run = inspect("--json VRKWindowPlugin.dll");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    json report;
    ASSERT_TRUE(readReport(run, report));
    EXPECT_EQ(report.at("recordVersion"), 6);
    const json &window = report.at("extensions").at(0);
    EXPECT_EQ(window.at("name"), "window");
    // The count has to hold before the last method is looked at below, so a wrong one stops the
    // test here.
    ASSERT_EQ(window.at("methods").size(), 27u);
    EXPECT_EQ(report.at("reportFormat"), 2);
    // nullptr compares as JSON null: the field is present even when no notes file was named.
    EXPECT_EQ(report.at("notesFile"), nullptr);
    // Each field named here, whatever fields the report has besides.
    const json expected = {{"declaration", "WinMenuHandleVRK as integer"},
                           {"callable", true},
                           {"assignable", true},
                           {"onWindows", nullptr},
                           {"declared",
                            {{"kind", "method"},
                             {"name", "WinMenuHandleVRK"},
                             {"parameters", json::array()},
                             {"result", "integer"},
                             {"typesAt", {20}}}}};
    // back() is the 27th method, so this also fixes which declaration comes last.
    expectFields(window.at("methods").back(), expected);
    ASSERT_EQ(report.at("globalMethods").size(), 5u);
    const json &collapse = report.at("globalMethods").back();
    EXPECT_EQ(collapse.at("declaration"), "CollapseAllWindowsVRK(collapse as boolean)");
    EXPECT_EQ(collapse.at("declared").at("kind"), "global");
    // The text "collapse as boolean" of the declaration must also arrive split into a name and a
    // type.
    EXPECT_EQ(collapse.at("declared").at("parameters"), json::parse(R"([{"name": "collapse", "type": "boolean"}])"));

    // The macro is a string literal that the compiler joins to its neighbours, so the argument is
    // built without any code at run time.
    Outcome noted = inspect("--json --notes " VRK_INTERFACE_DIR "/VRKWindowPlugin.txt VRKWindowPlugin.dll");
    ASSERT_EQ(noted.exitCode, 0u) << noted.err;
    // This replaces the value that window and collapse refer into; neither may be used from here
    // on.
    ASSERT_TRUE(readReport(noted, report));
    // The file name alone is reported, without the directory it was given with.
    EXPECT_EQ(report.at("notesFile"), "VRKWindowPlugin.txt");
    // Index 17 is the 18th method; its onWindows text comes from the notes, since the first report
    // had no notes.
    EXPECT_EQ(report.at("extensions").at(0).at("methods").at(17).at("onWindows"),
              "returns nil; assignment does nothing");
}

const char *const allPlugins[] = {
    "VRKWindowPlugin.dll", "VRKMenuPlugin.dll", "VRKCFPlugin.dll", "VRKCarbonEventsPlugin.dll"};

// Runs each plugin three times: as a summary, as JSON and in the default text form. The exit code
// is asserted first, so a failing run shows its error output rather than a puzzling mismatch in
// the report.
TEST(PluginInspect, ReadsEveryPluginInEveryFormat) {
    for (const char *plugin : allPlugins) {
        SCOPED_TRACE(plugin);
        Outcome summary = inspect(std::string("--summary ") + plugin);
        ASSERT_EQ(summary.exitCode, 0u) << summary.err;
        EXPECT_EQ(lineCount(summary.out), 1);
        // rfind() with position 0 can match at the very start only, so this is a test for a
        // prefix; the space after the name keeps a longer name from passing.
        EXPECT_EQ(summary.out.rfind(std::string(plugin) + " ", 0), 0u) << summary.out;
        Outcome asJson = inspect(std::string("--json ") + plugin);
        ASSERT_EQ(asJson.exitCode, 0u) << asJson.err;
        json report;
        ASSERT_TRUE(readReport(asJson, report));
        EXPECT_EQ(report.at("plugin"), plugin);
        EXPECT_EQ(report.at("recordVersion"), 6);
        Outcome text = inspect(plugin);
        ASSERT_EQ(text.exitCode, 0u) << text.err;
        // The name with its extension must open the report, with no banner or blank line before
        // it.
        EXPECT_EQ(text.out.rfind(std::string(plugin) + ": record version 6\n", 0), 0u);
        EXPECT_EQ(text.err, "");
    }
}

TEST(PluginInspect, ShowsTheClassTreeWithDataSizes) {
    Outcome run = inspect("VRKCFPlugin.dll");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    // The indentation is part of the match: two more spaces for each level show that
    // CFMutableStringVRK is under CFStringVRK, and that under CFObjectVRK.
    EXPECT_NE(
        run.out.find("Class tree (21 classes)\n  CFObjectVRK (20 bytes of data)\n    CFStringVRK (no data of its own)\n"
                     "      CFMutableStringVRK (no data of its own)\n"),
        std::string::npos)
        << run.out.substr(0, 600);
    // Two spaces after a line break would mark a top-level class; the size shown is the class's
    // own 8 bytes.
    EXPECT_NE(run.out.find("  CFSetListVRK (8 bytes of data)\n"), std::string::npos);
}

// The broken files are written to the current directory, which the runs share because no other
// directory is set in the options. The plugins named broken_ and the test program itself must
// already be there.
TEST(PluginInspect, BadInputGetsOneLineAndANonZeroExit) {
    writeFile("not_a_dll.txt", std::string(200, 'x') + "\njust some text, not a program\n");
    std::string real = fileBytes("VRKWindowPlugin.dll");
    // An unreadable file comes back as an empty string, so this catches a missing plugin too. It
    // also leaves more than 1024 bytes after halving, enough for the cut to be met as truncation
    // and not as a missing header.
    ASSERT_GT(real.size(), 2048u);
    writeFile("truncated_plugin.dll", real.substr(0, real.size() / 2));
    // The signature is right but nothing follows it, so this gets past the check that stops
    // not_a_dll.txt and must fail at the next one.
    writeFile("tiny.dll", "MZ");
    // One byte past what a notes file may be: refused before it is read, not read whole.
    writeFile("huge_notes.txt", std::string((16u << 20) + 1, '#'));

    struct Case {
        const char *arguments;
        DWORD exitCode;
        const char *says;
    };
    // The codes tell the kinds of failure apart: 3 for a file that is no loadable plugin, 4 for a
    // missing entry point, 5 for a fault, 6 for a time-out, 7 for records that do not hold
    // together and 8 for notes. The text is a part of the line, so the rest of the wording may
    // vary.
    const Case cases[] = {
        {"no_such_plugin.dll", 3, "no_such_plugin.dll: cannot open the file"},
        {".", 3, ".: is a folder, not a file"},
        {"not_a_dll.txt", 3, "not a PE32 DLL (no MZ signature)"},
        {"tiny.dll", 3, "not a PE32 DLL (too short for a DOS header)"},
        {"truncated_plugin.dll", 3, "truncated"},
        {"plugin_inspect_tests.exe", 3, "not a DLL"},
        {"broken_no_entry.dll", 4, "no REALPluginMain export"},
        {"broken_fault.dll", 5, "start-up faulted: an access violation"},
        {"--timeout-ms 300 broken_hang.dll", 6, "start-up did not return within 300 ms; the worker was ended"},
        {"broken_null_name.dll", 7, "records do not hold together: class name is null"},
        {"broken_count_without_table.dll", 7, "class BrokenVRK methods: a count of 3 without a table"},
        {"broken_absurd_count.dll", 7, "class BrokenVRK methods: an absurd count of 2147483647"},
        {"broken_outside_pointer.dll", 7, "class BrokenVRK method 1 declaration does not end inside the plugin"},
        {"--notes no_such_notes.txt VRKWindowPlugin.dll", 8, "cannot read no_such_notes.txt"},
        {"--notes huge_notes.txt VRKWindowPlugin.dll",
         8,
         "huge_notes.txt is larger than the 16 MiB a notes file may be"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        Outcome run = inspect(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        // Searched anywhere in the error output; together with the line count below it must be in
        // the one line there is.
        EXPECT_NE(run.err.find(c.says), std::string::npos) << "stderr: " << run.err;
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        // A failed run must leave standard output empty, so that a program reading it does not
        // take a partial report for a whole one.
        EXPECT_EQ(run.out, "");
        // Zero means the job was counted and found empty, also after the hanging plugin was timed
        // out. The value -1 of a run that could not be counted fails here as well.
        EXPECT_EQ(run.leftOver, 0);
    }
}

// Options parse strictly: each mistake is one line saying what is wrong, and exit 2.
TEST(PluginInspectOptions, MistakesGetOneLineAndExitTwo) {
    struct Case {
        const char *arguments;
        const char *says;
    };
    // The time-out rows sit on both sides of the accepted range: 0 and 3600001 are just outside 1
    // to 3600000, and 99999999999 does not fit in 32 bits, so it must be refused and not wrapped
    // into a valid number. Trailing letters, as in 12x, make the whole value wrong.
    const Case cases[] = {
        {"", "no plugin named"},
        {"--bogus VRKWindowPlugin.dll", "unknown option --bogus"},
        {"-x VRKWindowPlugin.dll", "unknown option -x"},
        {"VRKWindowPlugin.dll VRKMenuPlugin.dll",
         "only one plugin may be named, not both VRKWindowPlugin.dll and VRKMenuPlugin.dll"},
        {"--timeout-ms abc VRKWindowPlugin.dll",
         "--timeout-ms wants a whole number of milliseconds from 1 to 3600000, not \"abc\""},
        {"--timeout-ms 0 VRKWindowPlugin.dll", "not \"0\""},
        {"--timeout-ms 3600001 VRKWindowPlugin.dll", "not \"3600001\""},
        {"--timeout-ms -5 VRKWindowPlugin.dll", "not \"-5\""},
        {"--timeout-ms 99999999999 VRKWindowPlugin.dll", "not \"99999999999\""},
        {"--timeout-ms=12x VRKWindowPlugin.dll", "not \"12x\""},
        {"VRKWindowPlugin.dll --timeout-ms", "--timeout-ms needs a number of milliseconds"},
        {"--timeout-ms 10 --timeout-ms 20 VRKWindowPlugin.dll", "--timeout-ms was given twice"},
        {"--json --summary VRKWindowPlugin.dll", "choose one output format, not both --json and --summary"},
        // The pages of a plugin are refdocs' (vrk-docs), not plugin-inspect's.
        {"--markdown VRKWindowPlugin.dll",
         "--markdown is gone: vrk-docs PLUGIN.dll [--notes FILE] OUTDIR writes a plugin's pages"},
        {"--summary --text VRKWindowPlugin.dll", "choose one output format, not both --summary and --text"},
        {"--json --json VRKWindowPlugin.dll", "--json was given twice"},
        {"--json=yes VRKWindowPlugin.dll", "--json takes no value"},
        {"--notes", "--notes needs a file name"},
        {"--notes= VRKWindowPlugin.dll", "--notes needs a file name"},
        {"-- VRKWindowPlugin.dll VRKMenuPlugin.dll", "only one plugin may be named"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        Outcome run = inspect(c.arguments);
        EXPECT_EQ(run.exitCode, 2u) << run.err;
        // The prefix must come first on the line, and the pointer to the help is looked for
        // separately, so the row itself needs to name just the mistake.
        EXPECT_EQ(run.err.rfind("plugin-inspect: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << "stderr: " << run.err;
        EXPECT_NE(run.err.find("(see plugin-inspect --help)"), std::string::npos) << run.err;
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// Help and version are successes and write to standard output; the later runs check how names and
// values that begin with dashes are told apart.
TEST(PluginInspectOptions, HelpVersionAndDoubleDashWork) {
    Outcome help = inspect("--help");
    EXPECT_EQ(help.exitCode, 0u);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("usage: plugin-inspect ", 0), 0u) << help.out;
    // A line break and two spaces before the option and a space after it are required. Without
    // that closing space the entry "--" would be found in any line describing a longer option.
    for (const char *format : {"--text", "--json", "--summary", "--notes", "--timeout-ms", "--"})
        EXPECT_NE(help.out.find(std::string("\n  ") + format + " "), std::string::npos)
            << format << " is not described";

    Outcome version = inspect("--version");
    EXPECT_EQ(version.exitCode, 0u);
    EXPECT_EQ(version.out, "plugin-inspect " VRK_VERSION "\n");

    // After "--" a name that looks like an option is the plugin.
    writeFile("--odd-name.dll", fileBytes("VRKWindowPlugin.dll"));
    Outcome odd = inspect("--summary -- --odd-name.dll");
    EXPECT_EQ(odd.exitCode, 0u) << odd.err;
    EXPECT_EQ(odd.out.rfind("--odd-name.dll ", 0), 0u) << odd.out;
    // The same name without the separator is read as an option, and an unknown one gives exit code
    // 2.
    Outcome unknown = inspect("--summary --odd-name.dll");
    EXPECT_EQ(unknown.exitCode, 2u);

    // The value may follow an equals sign instead of a space.
    Outcome inlineValue = inspect("--timeout-ms=5000 --summary VRKWindowPlugin.dll");
    EXPECT_EQ(inlineValue.exitCode, 0u) << inlineValue.err;
    Outcome text = inspect("--text VRKWindowPlugin.dll");
    // Naming the text format must give the same bytes as naming none, which makes it the default.
    EXPECT_EQ(text.out, inspect("VRKWindowPlugin.dll").out);
}

// A report that cannot be written is a failure, not a silent success.
TEST(PluginInspectOutput, AFailedWriteIsANonZeroExit) {
    // The read end of the output pipe is closed before the process starts, so its write to
    // standard output fails; the error pipe still has a reader and receives the message.
    inspecttest::RunOptions closed;
    closed.stdoutClosed = true;
    Outcome run = inspect("--json VRKCFPlugin.dll", closed);
    // Exit code 9 belongs to the write alone: the plugin was read without trouble, so none of the
    // codes for a bad plugin fits.
    EXPECT_EQ(run.exitCode, 9u) << run.err;
    EXPECT_NE(run.err.find("could not write the report to standard output"), std::string::npos) << run.err;
    EXPECT_EQ(lineCount(run.err), 1) << run.err;
}

// The notes judged in the worker, every line that differs or disagrees with the plugin named with
// the file and line: records that differ (no report then), a fixed result the plugin contradicts,
// an entry point asked for that no entry line lists (the report is printed for those).
TEST(PluginInspectOutput, NotesThePluginContradictsAreRefusedLineByLine) {
    std::string notes = fileBytes(VRK_INTERFACE_DIR "/VRKWindowPlugin.txt");
    // fileBytes() returns an empty string for a file it cannot open; stopping here keeps the edits
    // below from working on nothing.
    ASSERT_FALSE(notes.empty());
    // Takes the text by value, so notes stays as it was and the calls can be nested. The first
    // match is replaced. The text looked for has to be there: otherwise find() gives npos, and
    // replace() throws std::out_of_range.
    auto changed = [&](std::string text, const std::string &from, const std::string &to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    writeFile("notes_longer.txt", notes + "global 6 \"ExtraVRK as integer\" function=own -- returns 0\n");
    // Cuts the last global and what comes after it. The file then ends too early, and the message
    // has no line number because there is no line to point at.
    writeFile("notes_shorter.txt", notes.substr(0, notes.rfind("global 5")));
    writeFile("notes_changed.txt",
              changed(changed(notes, "(collapse as boolean)", "(collapse as integer)"),
                      "\"CollapsableVRK as Boolean\"",
                      "\"CollapsableVRK as Integer\""));
    // The declaration still fits; the claim about the result is what changes. The record
    // comparison therefore passes, and the contradiction comes from calling the method.
    writeFile("notes_contradicted.txt",
              changed(notes,
                      "\"CollapsableVRK as Boolean\" function=own assign=none -- returns false",
                      "\"CollapsableVRK as Boolean\" function=own assign=none -- returns true"));
    // The number sign turns the entry into a comment, so the plugin asks for a name that the notes
    // no longer list.
    writeFile("notes_unlisted.txt",
              changed(notes, "entry \"PluginRegisterMethod\"", "# entry \"PluginRegisterMethod\""));
    // report says whether standard output must have something in it: differing records suppress
    // the report, the other two findings leave it in place beside the errors.
    const struct {
        const char *notes;
        std::vector<std::string> says;
        bool report;
    } cases[] = {
        {"notes_longer.txt",
         {"notes_longer.txt:51: the file says \"global 6 \"ExtraVRK as integer\" function=own\"; the plugin registered "
          "nothing more"},
         false},
        {"notes_changed.txt",
         {"notes_changed.txt:17: the file says \"  method 1 \"CollapsableVRK as Integer\" function=own assign=none\"; "
          "the plugin registered \"  method 1 \"CollapsableVRK as Boolean\" function=own assign=none\"",
          "notes_changed.txt:50: the file says \"global 5 \"CollapseAllWindowsVRK(collapse as integer)\" "
          "function=own\"; the plugin registered \"global 5 \"CollapseAllWindowsVRK(collapse as boolean)\" "
          "function=own\""},
         false},
        {"notes_shorter.txt",
         {"notes_shorter.txt: the file ends; the plugin registered \"global 5 "
          "\"CollapseAllWindowsVRK(collapse as boolean)\" function=own\""},
         false},
        {"notes_contradicted.txt",
         {"notes_contradicted.txt:17: method 1 \"CollapsableVRK as Boolean\" function=own assign=none (called with "
          "a host object): the plugin gave boolean byte 0; the note says \"returns true\""},
         true},
        {"notes_unlisted.txt",
         {"notes_unlisted.txt: the plugin asked for the host entry point \"PluginRegisterMethod\" at start-up, which "
          "no entry line lists (entry \"PluginRegisterMethod\" -- where it asks for it)"},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.notes);
        Outcome run = inspect(std::string("--notes ") + c.notes + " VRKWindowPlugin.dll");
        EXPECT_EQ(run.exitCode, 8u) << run.err;
        std::string expected;
        // The expected error output is built whole and compared for equality, so a missing,
        // additional or reordered line fails, not just a changed one.
        for (const std::string &line : c.says) expected += "plugin-inspect: VRKWindowPlugin.dll: " + line + "\n";
        EXPECT_EQ(run.err, expected);
        EXPECT_EQ(run.out.empty(), !c.report) << run.out;
    }
}

// The Carbon events plugin names the CF plugin's classes: with its notes and the CF plugin beside
// it, each type resolves; a uses line naming a plugin beside it that has no such class does not.
TEST(PluginInspectOutput, TypesUsedFromAnotherPluginAreItsClassesWhenItIsBeside) {
    std::string notes = fileBytes(VRK_INTERFACE_DIR "/VRKCarbonEventsPlugin.txt");
    ASSERT_FALSE(notes.empty());
    // An unchanged copy goes through first, which shows that the failure further down comes from
    // the one edited line.
    writeFile("notes_uses.txt", notes);
    Outcome fits = inspect("--summary --notes notes_uses.txt VRKCarbonEventsPlugin.dll");
    EXPECT_EQ(fits.exitCode, 0u) << fits.err;
    EXPECT_EQ(fits.err, "");

    const std::string used = "uses \"CFStringVRK\" from VRKCFPlugin";
    size_t at = notes.find(used);
    // Both the position and the replacement below depend on the line being in the notes in exactly
    // this form.
    ASSERT_NE(at, std::string::npos);
    // replace() edits notes in place, which is fine because the good copy has been written and run
    // already. VRKMenuPlugin is a real plugin in the same directory, so the lookup opens it and
    // fails on the class, not on a missing file.
    writeFile("notes_uses_wrong.txt", notes.replace(at, used.size(), "uses \"CFStringVRK\" from VRKMenuPlugin"));
    Outcome wrong = inspect("--summary --notes notes_uses_wrong.txt VRKCarbonEventsPlugin.dll");
    EXPECT_EQ(wrong.exitCode, 8u) << wrong.err;
    // The match begins at the colon after the file and line, so the test does not depend on where
    // in the notes the uses line is.
    EXPECT_NE(wrong.err.find(": uses \"CFStringVRK\" from VRKMenuPlugin, but VRKMenuPlugin.dll beside it registers no "
                             "class \"CFStringVRK\"\n"),
              std::string::npos)
        << wrong.err;
    EXPECT_EQ(lineCount(wrong.err), 1) << wrong.err;
}

// With its notes, the report lists every entry point the plugin may ask for, start-up's marked.
TEST(PluginInspectOutput, NotesNameTheEntryPointsAskedForOnFirstUse) {
    Outcome run = inspect("--notes " VRK_INTERFACE_DIR "/VRKWindowPlugin.txt VRKWindowPlugin.dll");
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    // The leading comma places this entry after another one in the same list, and the newline
    // makes it the last. The text in brackets is what separates it from the entries asked for at
    // start-up.
    EXPECT_NE(run.out.find(", REALGetWindowHandle (on first use: each method that acts on a window (frame style, "
                           "minimized, maximized, menu), for its handle at each call)\n"),
              std::string::npos)
        << run.out;
}

}  // namespace
