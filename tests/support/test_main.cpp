#include "tests/support/test_main.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "testhost/host_memory.h"
#include "testhost/notes_judgement.h"

namespace testsupport {

namespace {

// The threads Windows has started in this process and that have not ended, by id: a thread is
// entered when its start-up calls reach the program (before its own code runs) and removed when it
// ends. Plain atomics, so that nothing here is destroyed while a late thread still reports.
constexpr int MostThreads = 256;
std::atomic<DWORD> startedThreads[MostThreads];

void enter(DWORD id) {
    for (std::atomic<DWORD> &slot : startedThreads) {
        DWORD empty = 0;
        if (slot.compare_exchange_strong(empty, id)) return;
    }
}

void remove(DWORD id) {
    for (std::atomic<DWORD> &slot : startedThreads) {
        DWORD expected = id;
        if (slot.compare_exchange_strong(expected, 0)) return;
    }
}

bool started(DWORD id) {
    for (const std::atomic<DWORD> &slot : startedThreads)
        if (slot.load() == id) return true;
    return false;
}

extern "C" void NTAPI onThreadEvent(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_ATTACH)
        enter(GetCurrentThreadId());
    else if (reason == DLL_THREAD_DETACH)
        remove(GetCurrentThreadId());
}

}  // namespace

// Windows calls the program's TLS callbacks on every new thread, after the thread is set up and
// before its start routine runs, and again when it ends.
extern "C" __attribute__((section(".CRT$XLY"), used)) const PIMAGE_TLS_CALLBACK vrkThreadEventCallback = onThreadEvent;

bool everyThreadIsUnderWay() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    bool all = true;
    for (BOOL more = Thread32First(snapshot, &entry); more && all; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == GetCurrentThreadId()) continue;
        all = started(entry.th32ThreadID);
    }
    CloseHandle(snapshot);
    return all;
}

std::string projectPath(const std::string &given) {
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(given.c_str(), sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) return given;
    // Under Wine, the path of the machine Wine runs on.
    using UnixName = char *(__cdecl *)(const WCHAR *);
    auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name")));
    WCHAR wide[MAX_PATH];
    if (!unixName || !MultiByteToWideChar(CP_ACP, 0, full, -1, wide, MAX_PATH)) return full;
    char *name = unixName(wide);
    if (!name) return full;
    std::string path = name;
    HeapFree(GetProcessHeap(), 0, name);
    return path;
}

bool entriesListed(const std::string &notesFile, bool testsFailed) {
    std::string error;
    testhost::NotesFile notes = testhost::readNotesFile(notesFile, error);
    notes.file = projectPath(notesFile);
    std::vector<std::string> findings;
    if (error.empty()) {
        std::string name = notesFile.substr(notesFile.find_last_of("/\\") + 1);
        findings = testhost::entryPointsOfTheProgram(
            notes, testhost::PluginHost::entriesAskedBy(name.substr(0, name.rfind('.'))), testsFailed);
    } else {
        findings.push_back(error);
    }
    for (const std::string &f : findings) std::fprintf(stderr, "%s\n", f.c_str());
    return findings.empty();
}

bool waitUntilEveryThreadIsUnderWay(DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (!everyThreadIsUnderWay()) {
        if (GetTickCount() - start >= timeoutMs) return false;
        Sleep(1);
    }
    return true;
}

}  // namespace testsupport

// --high-addresses: the run of a large-address-aware host on 64-bit Windows, where the plugins,
// their records and everything the host hands them lie above 2 GB.
// --entries-listed-in=FILE: after a run of every test, the entry lines of that notes file against
// every entry point the tests asked the plugin of the file's name for.
int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    const char *const listedIn = "--entries-listed-in=";
    std::string notesFile;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], listedIn, std::strlen(listedIn)) == 0) notesFile = argv[i] + std::strlen(listedIn);
        if (std::strcmp(argv[i], "--high-addresses") != 0) continue;
        std::string error;
        if (!testhost::takeLowAddresses(error)) {
            std::fprintf(stderr, "--high-addresses: %s\n", error.c_str());
            return 1;
        }
    }
    int result = RUN_ALL_TESTS();
    if (!notesFile.empty() && GTEST_FLAG_GET(filter) == "*" && !testsupport::entriesListed(notesFile, result != 0))
        result = 1;
    // A thread that never gets under way (one left suspended, say) does not hold the program.
    testsupport::waitUntilEveryThreadIsUnderWay(10000);
    if (result == 0) std::printf("%s\n", testsupport::EveryTestPassedLine);
    std::fflush(stdout);
    return result;
}
