// plugin-inspect against plugins that turn on their host, and against paths that could make it
// inspect another file than the one named. Each run ends within its time limit with its own exit
// code and one line on stderr (nothing on stdout when it failed, valid JSON when it succeeded),
// and leaves no process behind.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "testhost/plugin_host.h"
#include "tests/tools/plugin-inspect/inspect_run.h"

namespace {

using inspecttest::fileBytes;
using inspecttest::inspect;
using inspecttest::lineCount;
using inspecttest::Outcome;
using inspecttest::readReport;
using nlohmann::json;

// Far below CTest's time-out: a run that takes longer has hung somewhere.
constexpr DWORD RunLimitMs = 8000;

struct Hostile {
    const char *plugin;
    const char *options;
    DWORD exitCode;
    const char *says;      // in the stderr line; empty: stderr stays empty
    const char *alsoSays;  // a second part of that line, or null
    int stderrLines;
};

const Hostile hostileCases[] = {
    // The plugin ends the worker or its thread.
    {"hostile_exit_process_0",
     "",
     5,
     "start-up ended the worker process (exit code 0, as by ExitProcess or TerminateProcess)",
     nullptr,
     1},
    {"hostile_exit_process_3", "", 5, "start-up ended the worker process (exit code 3,", nullptr, 1},
    {"hostile_terminate_process", "", 5, "start-up ended the worker process (exit code 0,", nullptr, 1},
    {"hostile_exit_thread", "", 5, "start-up ended its thread (ExitThread) instead of returning", nullptr, 1},
    {"hostile_dllmain_exit_process", "", 5, "loading (in DllMain) ended the worker process (exit code 0,", nullptr, 1},
    // Faults, each with its code and where in the plugin it happened.
    {"hostile_stack_overflow",
     "",
     5,
     "start-up faulted: a stack overflow (0xC00000FD) at hostile_stack_overflow.dll+0x",
     nullptr,
     1},
    {"hostile_int3", "", 5, "start-up faulted: a breakpoint (int3) (0x80000003) at hostile_int3.dll+0x", nullptr, 1},
    {"hostile_custom_exception",
     "",
     5,
     "start-up faulted: exception 0xE0123456 at ",
     ", called from hostile_custom_exception.dll+0x",
     1},
    {"hostile_cxx_throw",
     "",
     5,
     "start-up faulted: a C++ exception (0xE06D7363) at ",
     ", called from hostile_cxx_throw.dll+0x",
     1},
    {"hostile_float_trap",
     "",
     5,
     "start-up faulted: a floating-point division by zero (0xC000008E) at hostile_float_trap.dll+0x",
     nullptr,
     1},
    {"hostile_fastfail",
     "",
     5,
     "start-up faulted: a fast fail (__fastfail) (0xC0000409) with code 7 at hostile_fastfail.dll+0x",
     nullptr,
     1},
    {"hostile_hides_debugger",
     "",
     5,
     "start-up faulted: an access violation (0xC0000005) writing 0x00000010 at hostile_hides_debugger.dll+0x",
     " (after hiding the debugger)",
     1},
    {"hostile_dllmain_int3",
     "",
     5,
     "loading (in DllMain) faulted: a breakpoint (int3) (0x80000003) at hostile_dllmain_int3.dll+0x",
     "; the loader refused the plugin",
     1},
    // Hangs: the time-out covers loading too.
    {"hostile_dllmain_loop",
     "--timeout-ms 500",
     6,
     "loading did not finish within 500 ms (DllMain did not return); the worker was ended",
     nullptr,
     1},
    {"hostile_dllmain_deadlock",
     "--timeout-ms 500",
     6,
     "loading did not finish within 500 ms (DllMain did not return)",
     nullptr,
     1},
    // Loads that fail, in words.
    {"hostile_dllmain_false", "", 3, "could not be loaded: its DllMain returned FALSE (while loading)", nullptr, 1},
    {"hostile_missing_import",
     "",
     3,
     "could not be loaded: it imports absent_dependency.dll, which was not found (while loading)",
     nullptr,
     1},
    // The plugin's own output never reaches the report.
    {"hostile_writes_stdout", "", 0, "", nullptr, 0},
    {"hostile_closes_stdout", "", 0, "", nullptr, 0},
    {"hostile_eight_bit_texts", "", 0, "", nullptr, 0},
    // An exception the plugin handles itself is no fault.
    {"hostile_handled_exception", "", 0, "", nullptr, 0},
    // Records that do not hold together: named, and the report still printed.
    {"hostile_superclass_loop",
     "",
     7,
     "records do not hold together: the superclasses of \"EggVRK\" form a loop: EggVRK -> ChickenVRK -> EggVRK",
     nullptr,
     2},
    {"hostile_unknown_superclass",
     "",
     7,
     "class \"OrphanVRK\" has the superclass \"NoSuchParentVRK\", which is neither registered by the plugin nor a host "
     "class",
     nullptr,
     1},
    {"hostile_duplicate_class", "", 7, "class \"TwiceVRK\" is registered twice", nullptr, 1},
    {"hostile_absurd_data_size", "", 7, "class \"HugeVRK\" has an absurd dataSize of 1073741824 bytes", nullptr, 1},
    {"hostile_empty_texts", "", 7, "class record 1 has an empty name", "", 3},
    {"hostile_version_twice", "", 7, "the record version was announced twice (6, 6), not once", nullptr, 1},
    {"hostile_version_five", "", 7, "the record version announced is 5, not 6", nullptr, 1},
    {"hostile_version_never", "", 7, "the record version was never announced", nullptr, 1},
    // A report the plugin wrote into the worker's pipe is not believed: the worker's own report
    // follows it, or the worker does not end as a worker ends.
    {"hostile_forged_then_exit",
     "",
     5,
     "start-up left a garbled report: its final message was followed by an end with exit code 0 (as by ExitProcess or "
     "TerminateProcess), not the worker's own; no report",
     nullptr,
     1},
    {"hostile_forged_then_register",
     "",
     5,
     "start-up left a garbled report: more came after its final message; no report",
     nullptr,
     1},
    {"hostile_forged_then_exit_thread",
     "",
     5,
     "start-up left a garbled report: more came after its final message; no report",
     nullptr,
     1},
    {"hostile_forged_then_int3",
     "",
     5,
     "start-up left a garbled report: its final message was followed by a fault: a breakpoint (int3) (0x80000003) at "
     "hostile_forged_then_int3.dll+0x",
     nullptr,
     1},
    // plugin-inspect cannot be ended, debugged or suspended from the worker: the plugin's attempt
    // fails, and its report is printed.
    {"hostile_kills_inspector", "", 0, "", nullptr, 0},
    {"hostile_debugs_inspector", "--timeout-ms 3000", 0, "", nullptr, 0},
    {"hostile_suspends_inspector", "--timeout-ms 3000", 0, "", nullptr, 0},
    // More than the pipe takes, said with its size and the limit.
    {"hostile_huge_declaration",
     "--timeout-ms 30000",
     5,
     "the worker sent a report of ",
     ", more than the 67108864 bytes plugin-inspect takes; no report",
     1},
    // A line break or an escape sequence in a text stays inside its one line.
    {"hostile_markup",
     "",
     7,
     "class \"[click](javascript:alert(1))\" has the superclass \"Split\\nLine\\x1BcVRK\", which is neither",
     nullptr,
     1},
};

TEST(HostilePlugins, EachEndsWithItsCodeAndOneLine) {
    for (const Hostile &c : hostileCases) {
        SCOPED_TRACE(c.plugin);
        std::string dll = std::string(c.plugin) + ".dll";
        Outcome run = inspect(std::string(c.options) + " --json " + dll);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_LT(run.milliseconds, RunLimitMs);
        EXPECT_EQ(run.leftOver, 0) << "a process of the worker outlived plugin-inspect";
        EXPECT_EQ(lineCount(run.err), c.stderrLines) << run.err;
        if (*c.says) {
            EXPECT_EQ(run.err.rfind("plugin-inspect: " + dll + ": ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find(c.says), std::string::npos) << "stderr: " << run.err;
        }
        if (c.alsoSays) {
            EXPECT_NE(run.err.find(c.alsoSays), std::string::npos) << "stderr: " << run.err;
        }
        if (c.exitCode == 0 || c.exitCode == 7) {
            json report;
            EXPECT_TRUE(readReport(run, report));
            if (!report.is_object()) continue;
            EXPECT_EQ(report.at("plugin"), dll);
            // Findings are listed exactly when the records do not hold together.
            EXPECT_EQ(report.contains("findings"), c.exitCode == 7);
            if (c.exitCode == 7) {
                EXPECT_FALSE(report.at("findings").empty());
            }
        } else {
            EXPECT_EQ(run.out, "");
        }
    }
}

// However plugin-inspect ends, even killed from outside, its worker ends with it.
TEST(HostilePlugins, KillingTheInspectorEndsItsWorker) {
    for (const char *plugin : {"hostile_dllmain_loop.dll", "broken_hang.dll"}) {
        SCOPED_TRACE(plugin);
        inspecttest::RunOptions kill;
        kill.killAfterMs = 700;
        Outcome run = inspect(std::string("--timeout-ms 30000 ") + plugin, kill);
        EXPECT_EQ(run.exitCode, 98u);
        EXPECT_EQ(run.leftOver, 0) << "the worker outlived plugin-inspect";
        EXPECT_EQ(run.out, "");
    }
}

TEST(HostilePlugins, RecordVersionsShowWhatWasAnnounced) {
    Outcome twice = inspect("hostile_version_twice.dll");
    EXPECT_EQ(twice.out.rfind("hostile_version_twice.dll: record version announced 2 times: 6, 6\n", 0), 0u)
        << twice.out;
    Outcome never = inspect("--json hostile_version_never.dll");
    json report;
    ASSERT_TRUE(readReport(never, report));
    EXPECT_EQ(report.at("recordVersion"), nullptr);
    EXPECT_EQ(report.at("recordVersionsAnnounced"), json::array());
    Outcome five = inspect("hostile_version_five.dll");
    EXPECT_NE(five.out.find(": record version 5\n"), std::string::npos) << five.out;
}

// The host's texts are Windows-1252; every report is UTF-8, and escapes what would break it.
TEST(HostilePlugins, EightBitTextsBecomeUtf8AndEscapedOutput) {
    Outcome run = inspect("--json hostile_eight_bit_texts.dll");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    json report;
    ASSERT_TRUE(readReport(run, report));
    ASSERT_EQ(report.at("classes").size(), 1u);
    const json &cafe = report.at("classes").at(0);
    EXPECT_EQ(cafe.at("name"), "Caf\xC3\xA9VRK");
    json declarations = json::array();
    for (const json &m : cafe.at("methods")) declarations.push_back(m.at("declaration"));
    EXPECT_EQ(declarations,
              json({"Na\xC3\xAFve(price as \xE2\x82\xAC) as integer",
                    // 0x81 has no character in Windows-1252: it stays the control U+0081.
                    "Odd\xC2\x81\xC3\xBF as integer",
                    "Marks(\"q\" as string, back\\slash as `tick`, a|b as integer)"}));
    // The control is written as an escape, not as a raw byte.
    EXPECT_NE(run.out.find("Odd\\u0081"), std::string::npos) << run.out;

    Outcome text = inspect("hostile_eight_bit_texts.dll");
    ASSERT_EQ(text.exitCode, 0u) << text.err;
    EXPECT_NE(text.out.find("\nClass tree (1 class)\n"), std::string::npos) << text.out;
    // Columns are counted in characters: "Niño" takes four of the 28.
    EXPECT_NE(text.out.find("    Ni\xC3\xB1o                         Integer          read-only "), std::string::npos)
        << text.out;

    Outcome empty = inspect("--json hostile_empty_texts.dll");
    EXPECT_EQ(empty.exitCode, 7u);
    ASSERT_TRUE(readReport(empty, report));
    EXPECT_EQ(report.at("classes").at(0).at("methods").at(0).at("declaration"), "");
}

// Texts of the plugin's that hold markup and line breaks stay text, each on its one line (the
// pages, refdocs', escape them for Markdown and HTML).
TEST(HostilePlugins, TextReportsShowMarkupOnItsOneLine) {
    Outcome text = inspect("hostile_markup.dll");
    EXPECT_EQ(text.exitCode, 7u) << text.err;
    EXPECT_NE(text.out.find("\nClass [click](javascript:alert(1))\n  superclass: Split\\nLine\\x1BcVRK;"),
              std::string::npos)
        << text.out;
}

// ---- Registrations of a size no plugin needs -----------------------------------------------------

// A superclass chain 100,000 classes deep and 200,000 classes side by side: the checks and the
// reading of the records take a few seconds, in the test host and in plugin-inspect alike.
TEST(HostilePlugins, HugeRegistrationsAreWeighedInBoundedTime) {
    constexpr DWORD BulkLimitMs = 8000;
    const struct {
        const char *plugin, *summary;
        std::string treeLine;
    } bulkCases[] = {
        // The class tree indents 40 levels at most, and says the depth of a deeper class.
        {"hostile_deep_chain",
         "100000 classes, 0 extensions",
         "\n" + std::string(82, ' ') + "[depth 99999] Bulk99999VRK (no data of its own)\n"},
        {"hostile_many_classes",
         "200000 classes, 0 extensions",
         "\n  Bulk199999VRK (no data of its own)\n\nClass Bulk0VRK\n"},
    };
    for (const auto &c : bulkCases) {
        SCOPED_TRACE(c.plugin);
        std::string dll = std::string(c.plugin) + ".dll";
        for (const char *format : {"--summary", "--json", "--text"}) {
            Outcome run = inspect(std::string(format) + " " + dll);
            EXPECT_EQ(run.exitCode, 0u) << run.err;
            EXPECT_EQ(run.err, "");
            EXPECT_LT(run.milliseconds, BulkLimitMs) << format;
            if (std::string(format) == "--summary") {
                EXPECT_NE(run.out.find(c.summary), std::string::npos) << run.out;
            }
            if (std::string(format) == "--text") {
                EXPECT_NE(run.out.find(c.treeLine), std::string::npos) << run.out.substr(0, 2000);
            }
        }
        DWORD started = GetTickCount();
        testhost::PluginHost host(dll);
        ASSERT_TRUE(host.loaded()) << host.loadError();
        host.start();
        EXPECT_LT(GetTickCount() - started, BulkLimitMs) << "the test host's start and its check";
        EXPECT_EQ(host.problems(), std::vector<std::string>{});
    }
    // 30000 classes of one name, each with the same 30000 subclasses: the tree lists them once.
    Outcome twins = inspect("--text hostile_twin_names.dll");
    EXPECT_EQ(twins.exitCode, 7u) << twins.err;
    EXPECT_EQ(twins.err,
              "plugin-inspect: hostile_twin_names.dll: records do not hold together: class \"TwinVRK\" is registered "
              "30000 times\n");
    EXPECT_LT(twins.milliseconds, BulkLimitMs);
}

// ---- Paths: the file named is the file inspected ------------------------------------------------

// A folder beside the tests, holding copies of plugins under names that could mislead the loader.
class NamedFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        wchar_t cwd[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, cwd);
        here_ = cwd;
        folder_ = here_ + L"\\shadowing";
        CreateDirectoryW(folder_.c_str(), nullptr);
    }
    void copy(const wchar_t *from, const std::wstring &to) {
        ASSERT_TRUE(CopyFileW((here_ + L"\\" + from).c_str(), (folder_ + L"\\" + to).c_str(), FALSE)) << GetLastError();
    }
    inspecttest::RunOptions inFolder() const { return {folder_, false}; }

    std::wstring here_, folder_;
};

// What --summary says of the window plugin, whatever the file is called.
const char *const windowPluginCounts = "0 classes, 1 extension, 5 global methods";

TEST_F(NamedFiles, APluginNamedLikeOneBesideTheInspectorIsItself) {
    // The window plugin under the menu plugin's name, in another folder than plugin-inspect.exe,
    // which has the real VRKMenuPlugin.dll beside it.
    copy(L"VRKWindowPlugin.dll", L"VRKMenuPlugin.dll");
    for (const char *name : {"VRKMenuPlugin.dll", "./VRKMenuPlugin.dll", ".\\VRKMenuPlugin.dll"}) {
        SCOPED_TRACE(name);
        Outcome run = inspect(std::string("--summary ") + name, inFolder());
        EXPECT_EQ(run.exitCode, 0u) << run.err;
        EXPECT_NE(run.out.find(windowPluginCounts), std::string::npos) << run.out;
    }
}

TEST_F(NamedFiles, ANameWithoutDllIsNotItsSibling) {
    copy(L"VRKWindowPlugin.dll", L"plugin");
    copy(L"VRKMenuPlugin.dll", L"plugin.dll");
    Outcome run = inspect("--summary plugin", inFolder());
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.out.rfind("plugin ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find(windowPluginCounts), std::string::npos) << run.out;
    Outcome missing = inspect("--summary VRKMenuPlugin", inFolder());
    EXPECT_EQ(missing.exitCode, 3u);
    EXPECT_NE(missing.err.find("VRKMenuPlugin: cannot open the file"), std::string::npos) << missing.err;
}

TEST_F(NamedFiles, APluginNamedLikeASystemDllIsRefused) {
    for (const wchar_t *system : {L"user32.dll", L"KERNEL32.DLL", L"msvcrt.dll"}) {
        copy(L"VRKWindowPlugin.dll", system);
        std::string name(system, system + wcslen(system));
        SCOPED_TRACE(name);
        Outcome run = inspect("--summary " + name, inFolder());
        EXPECT_EQ(run.exitCode, 3u) << run.out;
        EXPECT_NE(run.err.find("Windows loaded a DLL of its own with the same name instead of this file"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(lineCount(run.err), 1);
    }
}

// A byte-identical copy of a DLL the worker has loaded already: its headers are those of the
// module Windows hands back, so only the file's identity tells the copy from the system's own.
TEST_F(NamedFiles, AByteIdenticalCopyOfALoadedDllIsRefused) {
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    ASSERT_TRUE(CopyFileW((std::wstring(system) + L"\\msvcrt.dll").c_str(), (folder_ + L"\\msvcrt.dll").c_str(), FALSE))
        << GetLastError();
    Outcome run = inspect("--summary msvcrt.dll", inFolder());
    EXPECT_EQ(run.exitCode, 3u) << run.err;
    EXPECT_NE(run.err.find("msvcrt.dll: Windows loaded "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("msvcrt.dll instead of this file (a DLL of the same name that Windows prefers)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(lineCount(run.err), 1);
}

TEST_F(NamedFiles, PathsWithSpacesAndNonAsciiCharacters) {
    // "Plug ins é 插件\Fenêtre 窗口.dll", named by a full and by a relative path.
    const std::string folder = "Plug ins \xC3\xA9 \xE6\x8F\x92\xE4\xBB\xB6",
                      file = "Fen\xC3\xAAtre \xE7\xAA\x97\xE5\x8F\xA3.dll";
    std::wstring wideFolder = folder_ + L"\\" + inspecttest::wide(folder);
    CreateDirectoryW(wideFolder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(
        (here_ + L"\\VRKWindowPlugin.dll").c_str(), (wideFolder + L"\\" + inspecttest::wide(file)).c_str(), FALSE));

    Outcome asJson = inspect("--json \"" + folder + "\\" + file + "\"", inFolder());
    EXPECT_EQ(asJson.exitCode, 0u) << asJson.err;
    json report;
    ASSERT_TRUE(readReport(asJson, report));
    EXPECT_EQ(report.at("plugin"), file);
    EXPECT_EQ(report.at("recordVersion"), 6);

    char full[4 * MAX_PATH];
    WideCharToMultiByte(CP_UTF8, 0, wideFolder.c_str(), -1, full, sizeof full, nullptr, nullptr);
    Outcome summary = inspect("--summary \"" + std::string(full) + "\\" + file + "\"");
    EXPECT_EQ(summary.exitCode, 0u) << summary.err;
    EXPECT_NE(summary.out.find(windowPluginCounts), std::string::npos) << summary.out;

    // A notes file may have such a name too.
    std::wstring notes = wideFolder + L"\\" + inspecttest::wide("Notizen \xC3\xBC.txt");
    ASSERT_TRUE(CopyFileW(inspecttest::wide(VRK_INTERFACE_DIR "/VRKWindowPlugin.txt").c_str(), notes.c_str(), FALSE));
    Outcome withNotes =
        inspect("--notes \"" + folder + "\\Notizen \xC3\xBC.txt\" \"" + folder + "\\" + file + "\"", inFolder());
    EXPECT_EQ(withNotes.exitCode, 0u) << withNotes.err;
    EXPECT_NE(withNotes.out.find("  -- returns nil; assignment does nothing\n"), std::string::npos)
        << withNotes.out.substr(0, 400);

    // An error names the file in UTF-8 too.
    Outcome missing = inspect("\"" + folder + "\\n\xC3\xA4mlich.dll\"", inFolder());
    EXPECT_EQ(missing.exitCode, 3u);
    EXPECT_NE(missing.err.find("n\xC3\xA4mlich.dll: cannot open the file"), std::string::npos) << missing.err;
}

}  // namespace
