// plugin-inspect on real plugins and on broken input: a report, or one clear line and a non-zero
// exit, never a crash or a hang.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// What one run of plugin-inspect.exe left behind. Standard output and standard error are kept
// apart so that a test can require one of them to be empty while it searches the other.
struct Outcome {
    DWORD exitCode;
    std::string out, err;
};

// Blocks until ReadFile fails or delivers nothing, which for a pipe comes once the last write
// handle to it is closed. Appending by count keeps zero bytes in the text.
std::string readAll(HANDLE pipe) {
    std::string text;
    char buf[4096];
    DWORD got;
    while (ReadFile(pipe, buf, sizeof buf, &got, nullptr) && got) text.append(buf, got);
    return text;
}

// One pipe and the text read from it. It is handed to the thread by address, so it must live until
// the thread has finished.
struct Reader {
    HANDLE pipe;
    std::string text;
};
// Each pipe gets a thread of its own: a child that fills one pipe stops until somebody reads it,
// so reading the two pipes one after the other could leave parent and child waiting for each
// other.
DWORD WINAPI readThread(void *r) {
    auto *reader = static_cast<Reader *>(r);
    reader->text = readAll(reader->pipe);
    return 0;
}

// Runs plugin-inspect.exe with `arguments` and collects its output and exit code.
Outcome inspect(const std::string &arguments) {
    // The TRUE makes the pipe handles inheritable, which the child needs for its standard output
    // and error.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    CreatePipe(&outRead, &outWrite, &inherit, 0);
    CreatePipe(&errRead, &errWrite, &inherit, 0);
    // The read ends stay with the parent; only the write ends are meant for the child.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = outWrite;
    si.hStdError = errWrite;
    PROCESS_INFORMATION pi{};
    std::string command = "plugin-inspect.exe " + arguments;
    // CreateProcessA takes the command line through a non-const pointer, so it gets a writable
    // copy that ends with its own zero.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    // The code stays at ~0u when the process cannot be started, a value that no test here expects.
    Outcome run{~0u, "", ""};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        run.err = "could not start plugin-inspect.exe";
        return run;
    }
    // The parent's copies of the write ends must be closed before the reading starts. While one is
    // open the pipe has no end, and readAll would go on waiting after the child has exited.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    Reader out{outRead, ""}, err{errRead, ""};
    HANDLE readers[] = {CreateThread(nullptr, 0, readThread, &out, 0, nullptr),
                        CreateThread(nullptr, 0, readThread, &err, 0, nullptr)};
    // A run has 60 seconds. After that it is ended with code 99, which no test expects, so a hang
    // becomes a failed comparison and not a stuck test run.
    if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
    // The exit of the child closes its write ends, which lets both readers finish; their texts are
    // taken only after this wait.
    WaitForMultipleObjects(2, readers, TRUE, 10000);
    GetExitCodeProcess(pi.hProcess, &run.exitCode);
    for (HANDLE h : {readers[0], readers[1], pi.hProcess, pi.hThread, outRead, errRead}) CloseHandle(h);
    run.out = out.text;
    run.err = err.text;
    return run;
}

// A file that cannot be opened gives an empty string, so callers check the size before they rely
// on the bytes.
std::string fileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary that closes at the end of the statement, so the file is complete
// before a later run opens it.
void writeFile(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Counts line ends, not lines: "a\nb" gives 1, so an expected count of 1 normally means one line
// with its newline.
int lineCount(const std::string &s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

TEST(PluginInspect, ReportsWhatTheWindowPluginRegistered) {
    Outcome run = inspect("VRKWindowPlugin.dll");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("VRKWindowPlugin.dll: record version 6\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("host entry points asked for, in order: RegisterPluginVersion, "
                           "PluginRegisterClassExtension, PluginRegisterMethod\n"),
              std::string::npos);
    EXPECT_NE(run.out.find("Extension of host class window\n  methods (27)\n    CollapsableVRK as Boolean\n"),
              std::string::npos);
    EXPECT_NE(run.out.find("Global methods (5)\n  MenuBarHeightVRK as integer\n"), std::string::npos);
}

TEST(PluginInspect, JsonAndMarkdownCarryTheSameRecords) {
    Outcome json = inspect("--json VRKWindowPlugin.dll");
    ASSERT_EQ(json.exitCode, 0u) << json.err;
    EXPECT_NE(json.out.find("\"recordVersion\": 6"), std::string::npos);
    EXPECT_NE(json.out.find("{\"declaration\": \"WinMenuHandleVRK as integer\", \"callable\": true, "
                            "\"assignable\": true, \"onWindows\": null}"),
              std::string::npos);
    EXPECT_NE(json.out.find("{\"declaration\": \"CollapseAllWindowsVRK(collapse as boolean)\""), std::string::npos);

    Outcome md = inspect("--markdown --notes " VRK_INTERFACE_DIR "/VRKWindowPlugin.txt VRKWindowPlugin.dll");
    ASSERT_EQ(md.exitCode, 0u) << md.err;
    // rfind with position 0 can match only at the very start, so this means "begins with"; the
    // tests below use it the same way.
    EXPECT_EQ(md.out.rfind("# VRKWindowPlugin.dll\n", 0), 0u);
    EXPECT_NE(md.out.find("| 18 | `WindowProxyIconFileVRK as folderitem` | yes | returns nil; assignment does nothing |"),
              std::string::npos)
        << md.out;
}

const char *const allPlugins[] = {"VRKWindowPlugin.dll", "VRKMenuPlugin.dll", "VRKCFPlugin.dll",
                                   "VRKCarbonEventsPlugin.dll"};

TEST(PluginInspect, ReadsEveryPluginInEveryFormat) {
    for (const char *plugin : allPlugins) {
        SCOPED_TRACE(plugin);
        Outcome summary = inspect(std::string("--summary ") + plugin);
        ASSERT_EQ(summary.exitCode, 0u) << summary.err;
        EXPECT_EQ(lineCount(summary.out), 1);
        EXPECT_EQ(summary.out.rfind(std::string(plugin) + " ", 0), 0u) << summary.out;
        Outcome json = inspect(std::string("--json ") + plugin);
        ASSERT_EQ(json.exitCode, 0u) << json.err;
        EXPECT_EQ(json.out.rfind("{\n  \"plugin\": \"" + std::string(plugin) + "\",\n  \"recordVersion\": 6,\n", 0), 0u)
            << json.out.substr(0, 200);
        Outcome text = inspect(plugin);
        ASSERT_EQ(text.exitCode, 0u) << text.err;
        EXPECT_EQ(text.out.rfind(std::string(plugin) + ": record version 6\n", 0), 0u);
        EXPECT_EQ(text.err, "");
    }
}

TEST(PluginInspect, ShowsTheClassTreeWithDataSizes) {
    Outcome run = inspect("VRKCFPlugin.dll");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    // The indentation carries the inheritance: two more spaces for each level below the base
    // class.
    EXPECT_NE(run.out.find("Class tree (21 classes)\n  CFObjectVRK (20 bytes of data)\n    CFStringVRK (no data of its own)\n"
                           "      CFMutableStringVRK (no data of its own)\n"),
              std::string::npos)
        << run.out.substr(0, 600);
    EXPECT_NE(run.out.find("  CFSetListVRK (8 bytes of data)\n"), std::string::npos);
}

TEST(PluginInspect, BadInputGetsOneLineAndANonZeroExit) {
    // At more than 200 bytes this file is long enough for a DOS header and gets as far as the
    // signature check, while the two bytes of tiny.dll already stop at the length check.
    writeFile("not_a_dll.txt", std::string(200, 'x') + "\njust some text, not a program\n");
    std::string real = fileBytes("VRKWindowPlugin.dll");
    // Guards the truncation below: a plugin that could not be read would give an empty file and
    // test something else.
    ASSERT_GT(real.size(), 2048u);
    writeFile("truncated_plugin.dll", real.substr(0, real.size() / 2));
    writeFile("tiny.dll", "MZ");

    struct Case {
        const char *arguments;
        DWORD exitCode;
        const char *says;
    };
    // Ordered by exit code, 2 to 8. The text need only occur somewhere in standard error, so a row
    // can name just the part that tells its failure from the others.
    const Case cases[] = {
        {"", 2, "usage: plugin-inspect"},
        {"--bogus VRKWindowPlugin.dll", 2, "usage: plugin-inspect"},
        {"no_such_plugin.dll", 3, "no_such_plugin.dll: cannot open the file"},
        {"not_a_dll.txt", 3, "not a PE32 DLL (no MZ signature)"},
        {"tiny.dll", 3, "not a PE32 DLL (too short for a DOS header)"},
        {"truncated_plugin.dll", 3, "truncated"},
        {"plugin_inspect_tests.exe", 3, "not a DLL"},
        {"broken_no_entry.dll", 4, "no REALPluginMain export"},
        {"broken_fault.dll", 5, "start-up faulted: an access violation"},
        {"--timeout-ms 300 broken_hang.dll", 6, "start-up did not return within 300 ms"},
        {"broken_null_name.dll", 7, "records do not hold together: class name is null"},
        {"broken_count_without_table.dll", 7, "class BrokenVRK methods: a count of 3 without a table"},
        {"broken_absurd_count.dll", 7, "class BrokenVRK methods: an absurd count of 2147483647"},
        {"broken_outside_pointer.dll", 7, "class BrokenVRK method 1 declaration does not end inside the plugin"},
        {"--notes no_such_notes.txt VRKWindowPlugin.dll", 8, "cannot read no_such_notes.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        Outcome run = inspect(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << "stderr: " << run.err;
        // The usage text is exempt from the one-line rule; any other failure must give exactly one
        // line and leave standard output empty.
        if (c.exitCode != 2) {
            EXPECT_EQ(lineCount(run.err), 1) << run.err;
            EXPECT_EQ(run.out, "");
        }
    }
}

}  // namespace
