// plugin-inspect: loads a plugin DLL in a worker process of its own (the same program, chosen by its
// first argument), runs its start-up against a recording host there, and prints what it registered.
// Here: the options, the notes added, the printing; judge() weighs how the worker ended.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tools/plugin-inspect/exit_code.h"
#include "tools/plugin-inspect/judge.h"
#include "tools/plugin-inspect/notes.h"
#include "tools/plugin-inspect/pe_file.h"
#include "tools/plugin-inspect/protocol.h"
#include "tools/plugin-inspect/report.h"
#include "tools/plugin-inspect/report_json.h"
#include "tools/plugin-inspect/supervisor.h"
#include "tools/plugin-inspect/text_encoding.h"
#include "tools/plugin-inspect/worker.h"

namespace {

using namespace inspect;

std::string displayName;  // the plugin as named on the command line, once known

// Writes all of `text` (UTF-8); false when any of it could not be written. A console gets the
// text as UTF-16, so that it shows the same characters whatever its code page.
bool writeAll(DWORD which, const std::string &text) {
    HANDLE h = GetStdHandle(which);
    DWORD mode, wrote = 0;
    if (GetConsoleMode(h, &mode)) {
        std::wstring wide = wideFromUtf8(text);
        auto size = static_cast<DWORD>(wide.size());
        return text.empty() || (WriteConsoleW(h, wide.data(), size, &wrote, nullptr) && wrote == size);
    }
    for (size_t at = 0; at < text.size(); at += wrote) {
        auto part = static_cast<DWORD>(std::min<size_t>(text.size() - at, 1u << 20));
        if (!WriteFile(h, text.data() + at, part, &wrote, nullptr) || !wrote) return false;
    }
    return true;
}

[[noreturn]] void finish(ExitCode code) { ExitProcess(static_cast<UINT>(code)); }

// One line, whatever texts of the plugin's (or path) it holds.
void complain(const std::string &line) {
    writeAll(STD_ERROR_HANDLE,
             oneLine("plugin-inspect: " + (displayName.empty() ? "" : displayName + ": ") + line) + "\n");
}

[[noreturn]] void fail(ExitCode code, const std::string &line) {
    complain(line);
    finish(code);
}

[[noreturn]] void usageError(const std::string &what) { fail(UsageError, what + " (see plugin-inspect --help)"); }

// Prints a report or a text asked for; one that cannot be written in full is a failure of its own.
void print(const std::string &text) {
    if (writeAll(STD_OUTPUT_HANDLE, text)) return;
    fail(ReportUnwritten,
         "could not write the report to standard output (Windows error " + std::to_string(GetLastError()) + ")");
}

struct Options {
    Format format = Format::Text;
    std::wstring notes, plugin;
    DWORD timeoutMs = 10000;
};
constexpr DWORD MaxTimeoutMs = 3600000;

void timeout(Options &o, const std::wstring &milliseconds) {
    std::string text = utf8FromWide(milliseconds);
    bool digits = text.size() <= 7 && text.find_first_not_of("0123456789") == std::string::npos;
    o.timeoutMs = digits ? std::stoul(text) : 0;
    if (o.timeoutMs < 1 || o.timeoutMs > MaxTimeoutMs)
        usageError("--timeout-ms wants a whole number of milliseconds from 1 to " + std::to_string(MaxTimeoutMs) +
                   ", not \"" + text + "\"");
}
void notes(Options &o, const std::wstring &file) { o.notes = file; }
template <Format F>
void format(Options &o, const std::wstring &) {
    o.format = F;
}
void version(Options &, const std::wstring &) {
    print("plugin-inspect " PLUGIN_INSPECT_VERSION "\n");
    finish(Printed);
}
void reportSchema(Options &, const std::wstring &) {
    print(printJson(inspect::reportSchema()));
    finish(Printed);
}
// An earlier report, upgraded to this format: nothing is run.
void upgradeReport(Options &, const std::wstring &file) {
    displayName = utf8FromWide(file);
    std::string text, error;
    // A worker's registration is at most MaxReportBytes; its JSON text, a few times that.
    if (!readWholeFile(file, 4 * MaxReportBytes, text, error)) fail(ReportRefused, error);
    Json upgraded;
    if (!inspect::upgradeReport(text, upgraded, error)) fail(ReportRefused, error);
    print(printJson(upgraded));
    finish(Printed);
}
void usage(Options &, const std::wstring &);

// Every option, in the order the usage text lists them. A value comes after '=' or as the next
// argument and may not be empty; options of one group exclude each other; none may come twice.
struct Option {
    const char *name, *value, *needs;  // the value's name in the usage text and in words; null: none
    const char *group;                 // "": alone
    void (*apply)(Options &, const std::wstring &value);
    const char *help;  // its lines after the first are indented under it
};
// clang-format off
const Option options[] = {
    // name           value   value in words               group            apply                    help
    {"--text",        nullptr, nullptr,                    "output format", format<Format::Text>,
     "(the default) the class tree with data sizes, then each class's\nproperties, methods and events, the "
     "extensions of host classes, the\nglobal methods and the host entry points asked for"},
    {"--json",        nullptr, nullptr,                    "output format", format<Format::Json>,    "the same as one JSON object"},
    {"--summary",     nullptr, nullptr,                    "output format", format<Format::Summary>, "one line: name, file size, and how much it registered"},
    {"--notes",       "FILE",  "a file name",              "",              notes,
     "add what each function does on Windows, from a notes file"},
    {"--timeout-ms",  "N",     "a number of milliseconds", "",              timeout,
     "how long the worker may take, from its start through loading and\nstart-up, 1 to 3600000 ms (default 10000)"},
    {"--upgrade-report", "FILE", "a file name",            "",              upgradeReport,
     "print a --json report of an earlier plugin-inspect with the fields of\nthis one's format; runs no plugin"},
    {"--report-schema", nullptr, nullptr,                  "",              reportSchema,            "the fields of the --json report, as JSON"},
    {"--help",        nullptr, nullptr,                    "",              usage,                   "this text"},
    {"--version",     nullptr, nullptr,                    "",              version,                 "the version"},
};
// clang-format on

// The usage text, made from the option table: a group in one pair of brackets, and each option
// with its help in a column.
void usage(Options &, const std::wstring &) {
    std::string synopsis = "usage: plugin-inspect", lines;
    std::string_view previousGroup;
    size_t column = 0;  // where the help texts start: after the longest option and two blanks
    for (const Option &o : options)
        column = std::max(column, 2 + std::strlen(o.name) + (o.value ? 1 + std::strlen(o.value) : 0) + 2);
    for (const Option &o : options) {
        std::string shown = std::string(o.name) + (o.value ? std::string(" ") + o.value : "");
        if (*o.group && o.group == previousGroup)
            synopsis.insert(synopsis.size() - 1, " | " + shown);
        else if (*o.group || o.value)
            synopsis += " [" + shown + "]";
        previousGroup = o.group;
        std::string help = o.help;
        for (size_t at = 0; (at = help.find('\n', at)) != std::string::npos; ++at) help.insert(at + 1, column, ' ');
        lines += "  " + shown + std::string(column - 2 - shown.size(), ' ') + help + "\n";
    }
    print(synopsis +
          " [--] PLUGIN.dll\n"
          "  Loads PLUGIN.dll (exactly that file) in a separate worker process, runs its DllMain and\n"
          "  REALPluginMain against a recording host and prints what it registered, as UTF-8.\n" +
          lines + "  --" + std::string(column - 4, ' ') +
          "the next argument is the plugin, even if it starts with '-'\n"
          "exit codes: docs/plugin-inspect-exit-codes.md in the kit lists them\n");
    finish(Printed);
}

Options parse(int argc, wchar_t **argv) {
    Options o;
    std::vector<const Option *> given;
    bool onlyPlugin = false, pluginGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::wstring wide = argv[i];
        std::string a = utf8FromWide(wide), name = a == "-h" ? "--help" : a.substr(0, a.find('='));
        if (!onlyPlugin && a == "--") {
            onlyPlugin = true;
        } else if (onlyPlugin || a.empty() || a[0] != '-' || a == "-") {
            if (pluginGiven)
                usageError("only one plugin may be named, not both " + utf8FromWide(o.plugin) + " and " + a);
            pluginGiven = true;
            o.plugin = wide;
        } else {
            auto row = std::find_if(std::begin(options), std::end(options), [&](auto &r) { return name == r.name; });
            if (name == "--markdown")
                usageError("--markdown is gone: vrk-docs PLUGIN.dll [--notes FILE] OUTDIR writes a plugin's pages");
            if (row == std::end(options)) usageError("unknown option " + a);
            bool inlineValue = name.size() < a.size();
            if (inlineValue && !row->value) usageError(name + " takes no value");
            for (const Option *earlier : given) {
                if (earlier == row) usageError(name + " was given twice");
                if (*row->group && std::string_view(earlier->group) == row->group)
                    usageError("choose one " + std::string(row->group) + ", not both " + earlier->name + " and " +
                               name);
            }
            given.push_back(row);
            std::wstring value = !row->value   ? L""
                                 : inlineValue ? wide.substr(name.size() + 1)
                                               : (i + 1 < argc ? argv[++i] : L"");
            if (row->value && value.empty()) usageError(name + " needs " + row->needs);
            row->apply(o, value);
        }
    }
    if (!pluginGiven) usageError("no plugin named");
    return o;
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX);
    // The worker's command line is one that only plugin-inspect itself passes.
    if (argc == 6 && std::wstring(argv[1]) == WorkerModeArgument && !runWorker(argv[2], argv[3], argv[4], argv[5]))
        usageError("the worker mode is for plugin-inspect's own use");

    Options options = parse(argc, argv);
    displayName = utf8FromWide(options.plugin);
    std::string name = utf8FromWide(options.plugin.substr(options.plugin.find_last_of(L"/\\") + 1));
    PluginFile file = readPluginFile(options.plugin);
    if (!file.problem.empty()) fail(NotLoadable, file.problem);
    Notes notes;
    std::string error;
    if (!options.notes.empty() && !readNotes(options.notes, notes, error)) fail(NotesRefused, error);

    WorkerOutcome outcome = superviseWorker(file.fullPath, options.notes, options.timeoutMs);
    Verdict verdict = judge(outcome, options.timeoutMs, name);
    if (verdict.report && !options.notes.empty())
        addNotesFindings(
            verdict,
            usesBeside(notes, file.fullPath.substr(0, file.fullPath.find_last_of(L"/\\") + 1), options.timeoutMs));
    if (verdict.report) {
        Registration registration = outcome.report.registration;
        registration.plugin = name;
        if (!options.notes.empty()) {
            attachNotes(notes, registration);
            registration.notesFile = utf8FromWide(options.notes.substr(options.notes.find_last_of(L"/\\") + 1));
        }
        print(report(registration, options.format));
    }
    for (const std::string &line : verdict.lines) complain(line);
    finish(verdict.code);
}
