// plugin-inspect: loads a plugin DLL, runs its start-up against a recording host, and prints what
// it registered. Bad input gets one line on stderr and a non-zero exit:
//   2 usage, 3 not a loadable PE32 DLL, 4 no REALPluginMain, 5 start-up faulted,
//   6 start-up did not return in time, 7 records that do not hold together, 8 unreadable notes.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "testhost/interface_text.h"
#include "testhost/plugin_host.h"
#include "testhost/record_check.h"
#include "tools/plugin-inspect/pe_file.h"
#include "tools/plugin-inspect/report.h"

namespace {

const char *usage =
    "usage: plugin-inspect [--json | --markdown | --summary] [--notes EXPECTED.txt] [--timeout-ms N] PLUGIN.dll\n"
    "  Loads PLUGIN.dll, runs its start-up against a recording host and prints what it registered.\n"
    "  --json            the same as JSON\n"
    "  --markdown        a reference page\n"
    "  --summary         one line: name, size, and how much it registered\n"
    "  --notes FILE      what each function does on Windows, from an expected-interface file\n"
    "  --timeout-ms N    how long start-up may take (default 10000)\n";

std::string displayName;

[[noreturn]] void fail(int code, const std::string &message) {
    std::fprintf(stderr, "plugin-inspect: %s: %s\n", displayName.c_str(), message.c_str());
    std::fflush(stderr);
    ExitProcess(static_cast<UINT>(code));
}

// While the plugin's own code runs (loading, start-up), a fault in it ends the program with a
// message instead of a crash.
volatile LONG pluginCodeRunning = 0;

const char *faultName(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "an access violation";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "an illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION: return "a privileged instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "an integer division by zero";
    case EXCEPTION_INT_OVERFLOW: return "an integer overflow";
    case EXCEPTION_STACK_OVERFLOW: return "a stack overflow";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "an array bounds fault";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "a misaligned access";
    case EXCEPTION_IN_PAGE_ERROR: return "a page error";
    default: return nullptr;
    }
}

LONG CALLBACK onException(EXCEPTION_POINTERS *info) {
    const char *what = faultName(info->ExceptionRecord->ExceptionCode);
    if (!pluginCodeRunning || !what) return EXCEPTION_CONTINUE_SEARCH;
    char buf[160];
    std::snprintf(buf, sizeof buf, "start-up faulted: %s at 0x%08X", what,
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(info->ExceptionRecord->ExceptionAddress)));
    fail(5, buf);
}

DWORD WINAPI runStart(void *host) {
    static_cast<testhost::PluginHost *>(host)->start();
    return 0;
}

struct Options {
    inspect::Format format = inspect::Format::Text;
    std::string notes, plugin;
    DWORD timeoutMs = 10000;
};

Options parse(int argc, char **argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--json") o.format = inspect::Format::Json;
        else if (a == "--markdown") o.format = inspect::Format::Markdown;
        else if (a == "--summary") o.format = inspect::Format::Summary;
        else if (a == "--notes" && i + 1 < argc) o.notes = argv[++i];
        else if (a == "--timeout-ms" && i + 1 < argc) o.timeoutMs = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            ExitProcess(0);
        } else if (!a.empty() && a[0] != '-' && o.plugin.empty()) o.plugin = a;
        else {
            std::fputs(usage, stderr);
            ExitProcess(2);
        }
    }
    if (o.plugin.empty()) {
        std::fputs(usage, stderr);
        ExitProcess(2);
    }
    return o;
}

inspect::Notes readNotes(const std::string &path, const testhost::PluginHost &host) {
    inspect::Notes notes;
    if (path.empty()) return notes;
    std::string error;
    std::vector<testhost::ExpectedLine> expected = testhost::readExpectedInterface(path, error);
    if (!error.empty()) fail(8, error);
    std::vector<testhost::DescribedLine> described = testhost::describeInterface(host);
    for (size_t i = 0; i < described.size(); ++i) {
        if (i >= expected.size() || expected[i].text != described[i].text)
            fail(8, "the notes file " + path + " does not match what the plugin registered (line " +
                        std::to_string(i < expected.size() ? expected[i].lineNumber : 0) + ")");
        notes.byLine.push_back(expected[i].note);
    }
    return notes;
}

}  // namespace

int main(int argc, char **argv) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX);
    // Reports end lines with LF alone, on Windows too, so that generated pages and JSON are the
    // same bytes wherever they are made.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    Options options = parse(argc, argv);
    displayName = options.plugin;
    std::string name = options.plugin.substr(options.plugin.find_last_of("/\\") + 1);

    std::string fileProblem = inspect::checkPluginFile(options.plugin);
    if (!fileProblem.empty()) fail(3, fileProblem);

    AddVectoredExceptionHandler(1, onException);
    InterlockedExchange(&pluginCodeRunning, 1);
    testhost::PluginHost host(options.plugin);
    InterlockedExchange(&pluginCodeRunning, 0);
    if (!host.module()) fail(3, host.loadError());
    if (!host.loaded()) fail(4, "no REALPluginMain export");

    InterlockedExchange(&pluginCodeRunning, 1);
    HANDLE thread = CreateThread(nullptr, 0, runStart, &host, 0, nullptr);
    if (!thread) fail(5, "could not start a thread for the start-up");
    if (WaitForSingleObject(thread, options.timeoutMs) != WAIT_OBJECT_0)
        fail(6, "start-up did not return within " + std::to_string(options.timeoutMs) + " ms");
    CloseHandle(thread);
    InterlockedExchange(&pluginCodeRunning, 0);

    std::vector<std::string> faults = testhost::checkRecords(host);
    if (!faults.empty()) fail(7, "records do not hold together: " + faults.front());

    inspect::Notes notes = readNotes(options.notes, host);
    std::string out = inspect::report(name, host, notes, options.format);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    return 0;
}
