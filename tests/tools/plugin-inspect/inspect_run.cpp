/*
 * Starts the command-line tool that sits beside the test executable, captures its two output
 * streams and records how it ended. inspect() puts the suspended process in a job before letting
 * it run, hands the read ends of two pipes to reader threads, waits for the process with time
 * limits, then counts and ends what is left in the job. The Outcome takes its text from the Reader
 * objects after the waits on their threads. The other functions turn files, UTF-8 text and JSON
 * into what tests compare.
 */
#include "tests/tools/plugin-inspect/inspect_run.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace inspecttest {

namespace {

struct Reader {
    HANDLE pipe;
    std::string text;
};

DWORD WINAPI readThread(void *r) {
    auto *reader = static_cast<Reader *>(r);
    char buf[4096];
    // ReadFile fails once the last write end of the pipe is closed and its data is drained, which
    // ends the loop.
    DWORD got;
    while (ReadFile(reader->pipe, buf, sizeof buf, &got, nullptr) && got) reader->text.append(buf, got);
    return 0;
}

DWORD activeProcesses(HANDLE job) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    // A failed query counts as ~0u, not 0, so it cannot pass for an empty job; leftOver then
    // becomes -1.
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr)) return ~0u;
    return info.ActiveProcesses;
}

}  // namespace

std::wstring wide(const std::string &utf8) {
    // The length is passed explicitly, so no terminator is counted, and empty input gives n = 0
    // and an empty string.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

Outcome inspect(const std::string &arguments, const RunOptions &options) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    CreatePipe(&outRead, &outWrite, &inherit, 0);
    CreatePipe(&errRead, &errWrite, &inherit, 0);
    // The child must not inherit the read ends: holding one itself, it could still write to a pipe
    // whose reader here is closed.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    if (options.stdoutClosed) {
        CloseHandle(outRead);
        outRead = nullptr;
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = outWrite;
    si.hStdError = errWrite;

    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring exe = self;
    exe = exe.substr(0, exe.find_last_of(L'\\') + 1) + L"plugin-inspect.exe";
    std::wstring command = L"\"" + exe + L"\" " + wide(arguments);

    // The run gets a job of its own: whatever plugin-inspect starts stays in it, so the test can
    // tell whether anything outlived it, and end it if so.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    PROCESS_INFORMATION pi{};
    Outcome run;
    ULONGLONG started = GetTickCount64();
    if (!CreateProcessW(exe.c_str(),
                        command.data(),
                        nullptr,
                        nullptr,
                        TRUE,
                        CREATE_SUSPENDED,
                        nullptr,
                        options.directory.empty() ? nullptr : options.directory.c_str(),
                        &si,
                        &pi)) {
        run.err = "could not start plugin-inspect.exe";
        return run;
    }
    // The process is still suspended here, so it cannot start another process before it belongs to
    // the job.
    AssignProcessToJobObject(job, pi.hProcess);
    ResumeThread(pi.hThread);
    // While this process holds a write end, the readers would not see the end of the output.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    // Two threads drain the pipes at once, so the child does not block on one full pipe while the
    // other is being read.
    Reader out{outRead, ""}, err{errRead, ""};
    HANDLE readers[2] = {options.stdoutClosed ? nullptr : CreateThread(nullptr, 0, readThread, &out, 0, nullptr),
                         CreateThread(nullptr, 0, readThread, &err, 0, nullptr)};
    if (options.killAfterMs && WaitForSingleObject(pi.hProcess, options.killAfterMs) != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 98);
    if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
    run.milliseconds = static_cast<DWORD>(GetTickCount64() - started);
    // A worker that outlived plugin-inspect would show here; give the system a moment to count.
    for (int i = 0; i < 20 && activeProcesses(job) != 0; ++i) Sleep(50);
    run.leftOver = static_cast<int>(activeProcesses(job));
    // Processes left in the job may hold inherited write ends; ending them lets the reader threads
    // finish before the waits below.
    TerminateJobObject(job, 99);
    for (HANDLE r : readers)
        if (r) WaitForSingleObject(r, 10000);
    GetExitCodeProcess(pi.hProcess, &run.exitCode);
    for (HANDLE h : {readers[0], readers[1], pi.hProcess, pi.hThread, outRead, errRead, job})
        if (h) CloseHandle(h);
    run.out = out.text;
    run.err = err.text;
    return run;
}

int lineCount(const std::string &s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

std::string fileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string &path, const std::string &bytes) { std::ofstream(path, std::ios::binary) << bytes; }

::testing::AssertionResult readReport(const Outcome &run, nlohmann::json &report) {
    try {
        report = nlohmann::json::parse(run.out);
        return ::testing::AssertionSuccess();
    } catch (const nlohmann::json::parse_error &e) {
        return ::testing::AssertionFailure() << "the report is not one JSON value: " << e.what() << "\n" << run.out;
    }
}

}  // namespace inspecttest
