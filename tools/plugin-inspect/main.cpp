// plugin-inspect: loads a plugin DLL in a worker process of its own, runs its start-up against a
// recording host there, and prints what it registered. Bad input gets one line on stderr and a
// non-zero exit:
//   2 usage, 3 not a loadable PE32 DLL, 4 no REALPluginMain, 5 the plugin faulted or ended the
//   worker, 6 it did not finish in time, 7 records that do not hold together, 8 unreadable or
//   mismatched notes, 9 the report could not be written.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testhost/interface_text.h"
#include "tools/plugin-inspect/findings.h"
#include "tools/plugin-inspect/pe_file.h"
#include "tools/plugin-inspect/report.h"
#include "tools/plugin-inspect/supervisor.h"
#include "tools/plugin-inspect/text_encoding.h"
#include "tools/plugin-inspect/worker.h"

namespace {

using inspect::Format;

const char *usage =
    "usage: plugin-inspect [--text | --json | --markdown | --summary] [--notes EXPECTED.txt]\n"
    "                      [--timeout-ms N] [--] PLUGIN.dll\n"
    "  Loads PLUGIN.dll (exactly that file) in a separate worker process, runs its DllMain and\n"
    "  REALPluginMain against a recording host and prints what it registered, as UTF-8.\n"
    "  --text            (the default) the class tree with data sizes, then each class's\n"
    "                    properties, methods and events, the extensions of host classes, the\n"
    "                    global methods and the host entry points asked for\n"
    "  --json            the same as one JSON object\n"
    "  --markdown        a Markdown reference page\n"
    "  --summary         one line: name, file size, and how much it registered\n"
    "  --notes FILE      add what each function does on Windows, from an expected-interface file\n"
    "  --timeout-ms N    how long the worker may take, from its start through loading and\n"
    "                    start-up, 1 to 3600000 ms (default 10000)\n"
    "  --                the next argument is the plugin, even if it starts with '-'\n"
    "  --help, --version\n"
    "exit codes: 0 report printed, 2 usage, 3 not a loadable PE32 DLL, 4 no REALPluginMain,\n"
    "  5 the plugin faulted or ended the worker, 6 time-out, 7 records that do not hold together\n"
    "  (the report is still printed when it can be), 8 notes file unreadable or not matching,\n"
    "  9 the report could not be written\n";

std::string displayName;

HANDLE stdOut() { return GetStdHandle(STD_OUTPUT_HANDLE); }
HANDLE stdErr() { return GetStdHandle(STD_ERROR_HANDLE); }

// Writes all of `text` (UTF-8); false when any of it could not be written. A console gets the
// text as UTF-16, so that it shows the same characters whatever its code page.
bool writeAll(HANDLE h, const std::string &text) {
    if (text.empty()) return true;
    DWORD mode;
    if (GetConsoleMode(h, &mode)) {
        std::wstring wide = inspect::wideFromUtf8(text);
        DWORD wrote = 0;
        return WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &wrote, nullptr) && wrote == wide.size();
    }
    const char *p = text.data();
    size_t left = text.size();
    while (left) {
        DWORD wrote = 0;
        if (!WriteFile(h, p, static_cast<DWORD>(left < (1u << 20) ? left : (1u << 20)), &wrote, nullptr) || !wrote)
            return false;
        p += wrote;
        left -= wrote;
    }
    return true;
}

[[noreturn]] void finish(int code) {
    ExitProcess(static_cast<UINT>(code));
}

void complain(const std::string &message) {
    writeAll(stdErr(), "plugin-inspect: " + (displayName.empty() ? std::string() : displayName + ": ") + message + "\n");
}

[[noreturn]] void fail(int code, const std::string &message) {
    complain(message);
    finish(code);
}

[[noreturn]] void usageError(const std::string &what) {
    writeAll(stdErr(), "plugin-inspect: " + what + " (see plugin-inspect --help)\n");
    finish(2);
}

// Prints a report; a report that cannot be written in full is a failure of its own.
void print(const std::string &text) {
    if (!writeAll(stdOut(), text)) fail(9, "could not write the report to standard output (Windows error " +
                                              std::to_string(GetLastError()) + ")");
}

// ---- Options -----------------------------------------------------------------------------------

struct Options {
    Format format = Format::Text;
    std::string formatOption;  // the option that chose it
    std::wstring notes, plugin;
    bool notesGiven = false, pluginGiven = false, timeoutGiven = false;
    DWORD timeoutMs = 10000;
};

constexpr DWORD MaxTimeoutMs = 3600000;

DWORD parseTimeout(const std::string &text) {
    bool digits = !text.empty() && text.size() <= 7;
    unsigned long value = 0;
    for (char c : text) {
        digits = digits && c >= '0' && c <= '9';
        if (digits) value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (!digits || value < 1 || value > MaxTimeoutMs)
        usageError("--timeout-ms wants a whole number of milliseconds from 1 to " + std::to_string(MaxTimeoutMs) +
                   ", not \"" + text + "\"");
    return static_cast<DWORD>(value);
}

Options parse(int argc, wchar_t **argv) {
    Options o;
    bool onlyPlugin = false;
    for (int i = 1; i < argc; ++i) {
        std::wstring wide = argv[i];
        std::string a = inspect::utf8FromWide(wide);
        if (!onlyPlugin && a == "--") {
            onlyPlugin = true;
            continue;
        }
        if (onlyPlugin || a.empty() || a[0] != '-' || a == "-") {
            if (o.pluginGiven)
                usageError("only one plugin may be named, not both " + inspect::utf8FromWide(o.plugin) + " and " + a);
            o.plugin = wide;
            o.pluginGiven = true;
            continue;
        }
        if (a == "--help" || a == "-h") {
            if (!writeAll(stdOut(), usage)) finish(9);
            finish(0);
        }
        if (a == "--version") {
            if (!writeAll(stdOut(), "plugin-inspect " PLUGIN_INSPECT_VERSION "\n")) finish(9);
            finish(0);
        }
        // An option with a value takes it after '=' or as the next argument.
        std::string name = a.substr(0, a.find('='));
        bool inlineValue = name.size() < a.size();
        auto value = [&](const char *what) -> std::wstring {
            if (inlineValue) return wide.substr(name.size() + 1);
            if (i + 1 >= argc) usageError(name + " needs " + what);
            return argv[++i];
        };
        if (name == "--text" || name == "--json" || name == "--markdown" || name == "--summary") {
            if (inlineValue) usageError(name + " takes no value");
            if (!o.formatOption.empty())
                usageError(o.formatOption == name ? name + " was given twice"
                                                  : "choose one output format, not both " + o.formatOption + " and " + name);
            o.formatOption = name;
            o.format = name == "--json" ? Format::Json : name == "--markdown" ? Format::Markdown
                     : name == "--summary" ? Format::Summary : Format::Text;
        } else if (name == "--notes") {
            if (o.notesGiven) usageError("--notes was given twice");
            o.notes = value("a file name");
            o.notesGiven = true;
            if (o.notes.empty()) usageError("--notes needs a file name");
        } else if (name == "--timeout-ms") {
            if (o.timeoutGiven) usageError("--timeout-ms was given twice");
            o.timeoutMs = parseTimeout(inspect::utf8FromWide(value("a number of milliseconds")));
            o.timeoutGiven = true;
        } else {
            usageError("unknown option " + a);
        }
    }
    if (!o.pluginGiven) usageError("no plugin named");
    return o;
}

// ---- Notes -------------------------------------------------------------------------------------

// The notes file's lines must be the registered interface, line for line; each note then belongs
// to the record on its line.
void attachNotes(const std::vector<testhost::ExpectedLine> &expected, const std::string &notesName,
                 inspect::Registration &r) {
    const std::vector<std::string> &lines = r.interfaceLines;
    for (size_t i = 0; i < lines.size() || i < expected.size(); ++i) {
        if (i >= expected.size())
            fail(8, "the notes file " + notesName + " ends before what the plugin registered does (missing: " +
                        lines[i] + ")");
        if (i >= lines.size())
            fail(8, "the notes file " + notesName + " has lines beyond what the plugin registered (line " +
                        std::to_string(expected[i].lineNumber) + ")");
        if (expected[i].text != lines[i])
            fail(8, "the notes file " + notesName + " does not match what the plugin registered (line " +
                        std::to_string(expected[i].lineNumber) + ")");
    }
    auto note = [&](int line) { return line >= 0 && static_cast<size_t>(line) < expected.size() ? expected[line].note : std::string(); };
    // Notes read "returns nil", "does nothing; assignment does nothing", "acts: what it does".
    auto readable = [&](int line) {
        std::string n = note(line);
        if (n.rfind("acts: ", 0) == 0) n.erase(0, 6);
        return n;
    };
    for (inspect::Class &c : r.classes) {
        c.note = readable(c.line);
        for (inspect::Property &p : c.properties) p.note = readable(p.line);
        for (inspect::Method &m : c.methods) m.note = readable(m.line);
    }
    for (inspect::Method &m : r.globals) m.note = readable(m.line);
}

// Reads an expected-interface file. The reader takes an 8-bit path, which holds any file name only
// in ASCII: a file elsewhere is read through a copy of it under an ASCII name.
std::vector<testhost::ExpectedLine> readNotes(const std::wstring &path, const std::string &shown) {
    std::string error;
    bool ascii = true;
    for (wchar_t c : path) ascii = ascii && c < 0x80;
    std::vector<testhost::ExpectedLine> lines;
    if (ascii) {
        lines = testhost::readExpectedInterface(shown, error);
    } else {
        wchar_t folder[MAX_PATH + 1], copy[MAX_PATH + 1];
        DWORD n = GetTempPathW(MAX_PATH + 1, folder);
        bool copied = n && n <= MAX_PATH && GetTempFileNameW(folder, L"pin", 0, copy) && CopyFileW(path.c_str(), copy, FALSE);
        std::string copyName = inspect::utf8FromWide(copy);
        bool asciiCopy = true;
        for (unsigned char c : copyName) asciiCopy = asciiCopy && c < 0x80;
        if (!copied || !asciiCopy) error = "cannot read " + shown;
        else lines = testhost::readExpectedInterface(copyName, error);
        if (n && n <= MAX_PATH) DeleteFileW(copy);
        if (!error.empty()) error = "cannot read " + shown;
    }
    if (!error.empty()) fail(8, error);
    return lines;
}

// ---- What the worker's end means ---------------------------------------------------------------

std::string during(inspect::Stage stage) {
    switch (stage) {
    case inspect::Stage::Loading: return "loading (in DllMain)";
    case inspect::Stage::StartingUp: return "start-up";
    case inspect::Stage::ReadingRecords: return "reading the records";
    case inspect::Stage::None: break;
    }
    return "the worker, before loading,";
}

[[noreturn]] void explainEnd(const inspect::WorkerOutcome &w, DWORD timeoutMs, const std::string &pluginName) {
    const inspect::WorkerReport &r = w.report;
    std::string phase = during(r.stage);
    if (w.timedOut) {
        if (r.stage == inspect::Stage::Loading)
            fail(6, "loading did not finish within " + std::to_string(timeoutMs) +
                        " ms (DllMain did not return); the worker was ended");
        fail(6, phase + " did not return within " + std::to_string(timeoutMs) + " ms; the worker was ended");
    }
    if (w.faulted)
        fail(5, phase + " faulted: " + inspect::describeException(w.fault, w.lastExceptionCaller, w.pluginBase, w.pluginSize, pluginName));
    if (r.final && r.finalKind == inspect::MessageKind::HiddenFault)
        fail(5, phase + " faulted: " + inspect::describeException(r.hiddenFault, 0, w.pluginBase, w.pluginSize, pluginName) +
                    " (after hiding the debugger)");
    if (r.final && r.finalKind == inspect::MessageKind::ThreadEnded)
        fail(5, phase + " ended its thread (ExitThread) instead of returning; no report");
    if (w.exited && w.sawException && w.exitCode == w.lastException.ExceptionCode)
        fail(5, phase + " faulted: " + inspect::describeException(w.lastException, w.lastExceptionCaller, w.pluginBase, w.pluginSize, pluginName));
    if (r.garbled) fail(5, phase + " left a report that cannot be read; the worker was ended");
    char code[16];
    std::snprintf(code, sizeof code, "%lu", static_cast<unsigned long>(w.exitCode));
    fail(5, phase + " ended the worker process (exit code " + std::string(code) +
                ", as by ExitProcess or TerminateProcess) before its report was complete");
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX);
    if (argc == 4 && std::wstring(argv[1]) == inspect::WorkerModeArgument) {
        wchar_t *end = nullptr;
        auto handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(wcstoul(argv[2], &end, 16)));
        if (!end || *end || GetFileType(handle) != FILE_TYPE_PIPE) usageError("the worker mode is for plugin-inspect's own use");
        inspect::runWorker(handle, argv[3]);
    }

    Options options = parse(argc, argv);
    displayName = inspect::utf8FromWide(options.plugin);
    size_t slash = options.plugin.find_last_of(L"/\\");
    std::string name = inspect::utf8FromWide(slash == std::wstring::npos ? options.plugin : options.plugin.substr(slash + 1));

    // The file named, by its full path: nothing the DLL search order finds stands in for it.
    std::wstring fullPath(32768, L'\0');
    DWORD n = GetFullPathNameW(options.plugin.c_str(), static_cast<DWORD>(fullPath.size()), fullPath.data(), nullptr);
    if (n == 0 || n >= fullPath.size()) fail(3, "cannot make a full path of it");
    fullPath.resize(n);
    inspect::PluginFile file = inspect::readPluginFile(fullPath);
    if (!file.problem.empty()) fail(3, file.problem);

    std::vector<testhost::ExpectedLine> expected;
    std::string notesName = inspect::utf8FromWide(options.notes);
    if (options.notesGiven) expected = readNotes(options.notes, notesName);

    inspect::WorkerOutcome w = inspect::superviseWorker(fullPath, options.timeoutMs);
    if (!w.startError.empty()) fail(5, w.startError);
    const inspect::WorkerReport &r = w.report;
    if (!r.final || r.finalKind == inspect::MessageKind::ThreadEnded || r.finalKind == inspect::MessageKind::HiddenFault)
        explainEnd(w, options.timeoutMs, name);
    if (r.finalKind == inspect::MessageKind::Refusal) {
        // A load refused because DllMain raised an exception is a fault of the plugin's.
        if (r.stage == inspect::Stage::Loading && r.refusalError && w.sawException &&
            r.refusalError == w.lastException.ExceptionCode)
            fail(5, "loading (in DllMain) faulted: " +
                        inspect::describeException(w.lastException, w.lastExceptionCaller, w.pluginBase, w.pluginSize, name) +
                        "; the loader refused the plugin");
        int code = r.refusalCode == 3 || r.refusalCode == 4 ? static_cast<int>(r.refusalCode) : 5;
        fail(code, r.refusal);
    }
    if (r.finalKind == inspect::MessageKind::RecordFaults) {
        for (const std::string &f : r.faults) complain("records do not hold together: " + f);
        finish(7);
    }

    inspect::Registration registration = r.registration;
    registration.plugin = name;
    if (options.notesGiven) attachNotes(expected, notesName, registration);
    std::vector<std::string> found = inspect::findings(registration);
    print(inspect::report(registration, found, options.format));
    if (!found.empty()) {
        for (const std::string &f : found) complain("records do not hold together: " + f);
        finish(7);
    }
    finish(0);
}
