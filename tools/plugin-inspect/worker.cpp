#include "tools/plugin-inspect/worker.h"

#include "testhost/notes_file.h"
#include "testhost/notes_judgement.h"
#include "testhost/pe_image.h"
#include "testhost/plugin_host.h"
#include "testhost/record_check.h"
#include "tools/plugin-inspect/exit_code.h"
#include "tools/plugin-inspect/notes.h"
#include "tools/plugin-inspect/pe_file.h"
#include "tools/plugin-inspect/protocol.h"
#include "tools/plugin-inspect/text_encoding.h"

namespace inspect {

namespace {

// ---- Messages ----------------------------------------------------------------------------------

HANDLE reportPipe = nullptr;
std::wstring pluginPath, notesPath;
volatile LONG finalMessageSent = 0;
// The code this run's worker ends with, read from plugin-inspect before the plugin is loaded: a
// report is believed only from a worker that ended with it.
UINT ownExitCode = 0;

void send(const std::string &message) {
    const char *p = message.data();
    size_t left = message.size();
    while (left) {
        DWORD wrote = 0;
        if (!WriteFile(reportPipe, p, static_cast<DWORD>(left), &wrote, nullptr) || !wrote) break;
        p += wrote;
        left -= wrote;
    }
}

void sendStage(Stage stage, uint32_t base = 0, uint32_t size = 0) {
    send(message(StageMessage{static_cast<uint32_t>(stage), base, size}));
}

// Sends the final message and ends the process at once: no DllMain runs again (thread or process
// detach), so the plugin gets no further chance to act once its report is on its way.
[[noreturn]] void finish(const std::string &finalMessage) {
    if (InterlockedExchange(&finalMessageSent, 1) == 0) send(finalMessage);
    TerminateProcess(GetCurrentProcess(), ownExitCode);
    for (;;) Sleep(INFINITE);
}

[[noreturn]] void refuse(ExitCode code, const std::string &why, DWORD windowsError = 0) {
    finish(message(RefusalMessage{static_cast<uint32_t>(code), windowsError, why}));
}

// ---- Why a load failed -------------------------------------------------------------------------

std::string systemMessage(DWORD error) {
    wchar_t *text = nullptr;
    DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr,
                       error,
                       0,
                       reinterpret_cast<wchar_t *>(&text),
                       0,
                       nullptr);
    std::string message = n ? utf8FromWide(std::wstring_view(text, n)) : std::string();
    if (text) LocalFree(text);
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "Windows error " + std::to_string(error)
                           : message + " (Windows error " + std::to_string(error) + ")";
}

std::wstring folderOf(const std::wstring &path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Whether Windows can find `dll` for a plugin in `folder`: beside it, or on the usual search path.
bool dependencyFound(const std::string &dll, const std::wstring &folder) {
    std::wstring name = wideFromUtf8(dll);
    for (const std::wstring &candidate : {folder + name, name}) {
        if (HMODULE m = LoadLibraryExW(candidate.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
            FreeLibrary(m);
            return true;
        }
    }
    return false;
}

std::string loadFailure(DWORD error) {
    std::string why;
    switch (error) {
    case ERROR_MOD_NOT_FOUND: {
        std::vector<std::string> missing;
        for (const std::string &dll : readPluginFile(pluginPath).imports)
            if (!dependencyFound(dll, folderOf(pluginPath))) missing.push_back(dll);
        if (missing.empty()) {
            why = "a DLL it imports (or one that DLL imports) was not found";
        } else {
            why = "it imports " + missing.front();
            for (size_t i = 1; i < missing.size(); ++i) why += (i + 1 == missing.size() ? " and " : ", ") + missing[i];
            why += missing.size() == 1 ? ", which was not found" : ", which were not found";
        }
        break;
    }
    case ERROR_PROC_NOT_FOUND: why = "a function it imports is missing from the DLL that should have it"; break;
    case ERROR_DLL_INIT_FAILED: why = "its DllMain returned FALSE"; break;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_BAD_FORMAT:
    case 577 /* ERROR_INVALID_IMAGE_HASH */:
        why = "Windows says it is not a valid image (" + systemMessage(error) + ")";
        break;
    default:
        // The loader catches an exception raised in DllMain and fails with its code.
        why = error >= 0x80000000 ? "its DllMain raised an exception, which the loader caught" : systemMessage(error);
        break;
    }
    return "could not be loaded: " + why + " (while loading)";
}

// ---- The notes ---------------------------------------------------------------------------------

// The notes against the live plugin, with its sweep; then the entry points as the notes have them:
// those asked for in the sweep, and those listed that were not asked for here, with where.
void judgeNotes(testhost::PluginHost &host, Registration &r) {
    Notes notes;
    std::string error;
    if (!readNotes(notesPath, notes, error)) refuse(NotesRefused, error);
    size_t atStart = host.resolver().requestLog().size();
    sendStage(Stage::Sweeping);
    testhost::NotesJudgement judged = testhost::judgeAgainstNotes(host, notes.content);
    for (const std::string &d : judged.differences) r.notesDifferences.push_back(utf8FromCodePage1252(d));
    for (const std::string &f : judged.findings) r.notesFindings.push_back(utf8FromCodePage1252(f));
    const std::vector<std::string> &asked = host.resolver().requestLog();
    auto entry = [&](const std::string &name) -> EntryRequest * {
        for (EntryRequest &e : r.entries)
            if (e.name == name) return &e;
        r.entries.push_back({name, 0, false, ""});
        return &r.entries.back();
    };
    for (size_t i = atStart; i < asked.size(); ++i) ++entry(utf8FromCodePage1252(asked[i]))->count;
    for (const testhost::NotesEntry &e : notes.content.entries) entry(e.name)->where = e.where;
}

// ---- The plugin's thread -----------------------------------------------------------------------

std::string fileNameOf(const std::wstring &path) {
    size_t slash = path.find_last_of(L"\\/");
    return utf8FromWide(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

DWORD WINAPI runPlugin(void *) {
    PluginFile file = readPluginFile(pluginPath);
    FileIdentity named = identityOf(pluginPath);
    std::string name = fileNameOf(pluginPath);

    // A name without a dot would get ".dll" appended by the loader, which would then load a
    // sibling file instead; a trailing dot keeps the name as it is.
    std::wstring loadPath = pluginPath;
    if (fileNameOf(pluginPath).find('.') == std::string::npos) loadPath += L'.';

    sendStage(Stage::Loading);
    SetLastError(0);
    HMODULE module = LoadLibraryExW(loadPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        DWORD error = GetLastError();
        refuse(NotLoadable, loadFailure(error), error);
    }

    // Windows may hand back another module of the same name (a system DLL, or one already loaded);
    // inspect only the file named.
    std::wstring loaded = modulePath(module);
    if (!mappedFrom(module, file))
        refuse(NotLoadable,
               "Windows loaded a DLL of its own with the same name instead of this file; rename the plugin");
    if (!(identityOf(loaded) == named))
        refuse(NotLoadable,
               "Windows loaded " + utf8FromWide(loaded) +
                   " instead of this file (a DLL of the same name that Windows prefers); rename the plugin");

    sendStage(Stage::StartingUp,
              static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module)),
              testhost::PeImage(module).headers().OptionalHeader.SizeOfImage);

    // The host lives until the process ends: its destructor would unload the plugin and run its
    // DllMain again.
    auto *host = new testhost::PluginHost(module, name);
    if (!host->loaded()) refuse(NoEntryPoint, "no REALPluginMain export");
    host->convertTexts([](const char *text) { return utf8FromCodePage1252(text); });
    // The start checks the records too; records it could not read are not read here either.
    host->start();

    sendStage(Stage::ReadingRecords);
    if (!host->unreadableRecords().empty()) {
        RecordFaultsMessage m;
        for (const std::string &f : host->unreadableRecords()) m.faults.push_back(utf8FromCodePage1252(f));
        finish(message(m));
    }
    Registration r = host->registration();
    r.plugin = name;
    r.fileSize = file.size;
    if (!notesPath.empty()) judgeNotes(*host, r);
    finish(message(r));
}

// The debugger sees the plugin's exceptions only while the process says a debugger is attached.
// A plugin that clears that flag has its next exception reported from here instead, and the
// worker ends: a plugin hiding from its debugger is not believed to handle its faults.
LONG CALLBACK reportWhenHidden(EXCEPTION_POINTERS *info) {
    // The process environment block: word 0x30 of the thread's block, which FS addresses; its
    // third byte is the flag.
    volatile unsigned char *environmentBlock;
    __asm__ volatile("movl %%fs:0x30, %0" : "=r"(environmentBlock));
    if (environmentBlock[2]) return EXCEPTION_CONTINUE_SEARCH;
    environmentBlock[2] = 1;
    const EXCEPTION_RECORD &e = *info->ExceptionRecord;
    HiddenFaultMessage m{e.ExceptionCode, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(e.ExceptionAddress)), {}};
    for (DWORD i = 0; i < e.NumberParameters && i < HiddenFaultMessage::MaxDetails; ++i)
        m.details.push_back(static_cast<uint32_t>(e.ExceptionInformation[i]));
    if (InterlockedExchange(&finalMessageSent, 1) == 0) send(message(m));
    TerminateProcess(GetCurrentProcess(), ownExitCode);
    return EXCEPTION_CONTINUE_SEARCH;
}

// An exception nobody handles ends the worker at once, with its code as the exit code, so that
// no debugger or crash dialog is ever started for it.
LONG WINAPI endOnUnhandledException(EXCEPTION_POINTERS *info) {
    TerminateProcess(GetCurrentProcess(), info->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

namespace {

HANDLE pipeNamed(const std::wstring &hexText) {
    wchar_t *end = nullptr;
    auto pipe = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(wcstoul(hexText.c_str(), &end, 16)));
    return end && !*end && GetFileType(pipe) == FILE_TYPE_PIPE ? pipe : nullptr;
}

}  // namespace

bool runWorker(const std::wstring &pipeText, const std::wstring &exitCodeText, const std::wstring &path,
               const std::wstring &notes) {
    HANDLE pipe = pipeNamed(pipeText), exitCodePipe = pipeNamed(exitCodeText);
    if (!pipe || !exitCodePipe) return false;
    DWORD got = 0;
    BOOL read = ReadFile(exitCodePipe, &ownExitCode, sizeof ownExitCode, &got, nullptr);
    CloseHandle(exitCodePipe);
    if (!read || got != sizeof ownExitCode) return false;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(endOnUnhandledException);
    AddVectoredExceptionHandler(1, reportWhenHidden);
    reportPipe = pipe;
    pluginPath = path;
    notesPath = notes;
    // Nothing the plugin starts inherits the pipe.
    SetHandleInformation(pipe, HANDLE_FLAG_INHERIT, 0);

    // The plugin runs on a thread of its own, so that this thread still speaks when the plugin ends
    // that thread (ExitThread) instead of returning.
    HANDLE thread = CreateThread(nullptr, 0, runPlugin, nullptr, 0, nullptr);
    if (!thread) refuse(PluginFailed, "the worker could not start a thread for the plugin");
    WaitForSingleObject(thread, INFINITE);
    finish(threadEndedMessage());
}

}  // namespace inspect
