#include "tools/plugin-inspect/supervisor.h"

#include <aclapi.h>

#include <cwchar>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "testhost/pe_image.h"
#include "tools/plugin-inspect/pe_file.h"

namespace inspect {

namespace {

// ---- Times, sizes and codes --------------------------------------------------------------------

// How long a worker that was told to end may take to go.
constexpr DWORD EndingGraceMs = 2000;
// How long the pipe's reader may go on once the worker is gone (a process the plugin started may
// still hold the pipe open): less when the worker had already run out of time.
constexpr DWORD ReportGraceMs = 3000;
constexpr DWORD ReportGraceAfterTimeOutMs = 1000;
// The exit code of a worker, and of whatever it started, that plugin-inspect ends.
constexpr UINT EndedByInspector = 1;
// How much of a thread's stack is searched for a return address into the plugin, a page at a time.
constexpr size_t StackBytesSearched = 16384;
constexpr size_t PageBytes = 4096;
// Raised for closing a handle that may not be closed (STATUS_HANDLE_NOT_CLOSABLE), like
// EXCEPTION_INVALID_HANDLE for a bad one, only because a debugger is attached.
constexpr DWORD HandleNotClosable = 0xC0000235;

ULONGLONG now() { return GetTickCount64(); }

// Without a debugger the call that raised it just fails, so the worker goes on as it would.
bool raisedOnlyForDebugger(DWORD code) { return code == EXCEPTION_INVALID_HANDLE || code == HandleNotClosable; }

// ---- Keeping the plugin's hands off plugin-inspect -----------------------------------------------

// What any process may still do to plugin-inspect and its threads: wait for them and ask about
// them. Not end, suspend or debug them, write into the process, start threads in it, take its
// handles, change a thread's context, or change these rights (the owner's right to change them is
// taken away too, where Windows knows the owner-rights SID). Handles opened before (by whoever
// started plugin-inspect) keep what they had.
constexpr DWORD ProcessAccessLeft =
    SYNCHRONIZE | READ_CONTROL | PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION;
constexpr DWORD ThreadAccessLeft =
    SYNCHRONIZE | READ_CONTROL | THREAD_QUERY_INFORMATION | THREAD_QUERY_LIMITED_INFORMATION;

void refuseOthersAccess(HANDLE object, DWORD accessLeft) {
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY, creator = SECURITY_CREATOR_SID_AUTHORITY;
    PSID everyone = nullptr, ownerRights = nullptr;
    AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
    AllocateAndInitializeSid(&creator, 1, 4 /* SECURITY_CREATOR_OWNER_RIGHTS_RID */, 0, 0, 0, 0, 0, 0, 0, &ownerRights);
    if (everyone && ownerRights) {
        DWORD size = sizeof(ACL) + 2 * (sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(everyone));
        std::vector<DWORD> acl((size + 3) / 4);
        auto *dacl = reinterpret_cast<ACL *>(acl.data());
        if (InitializeAcl(dacl, size, ACL_REVISION) && AddAccessAllowedAce(dacl, ACL_REVISION, accessLeft, everyone) &&
            AddAccessAllowedAce(dacl, ACL_REVISION, accessLeft, ownerRights))
            SetSecurityInfo(object, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr);
    }
    if (everyone) FreeSid(everyone);
    if (ownerRights) FreeSid(ownerRights);
}

// ---- The pipe ----------------------------------------------------------------------------------

// Everything the worker writes to the pipe, collected by a thread of its own so that the
// debugger loop never waits on the pipe.
class PipeReader {
  public:
    explicit PipeReader(HANDLE pipe) : pipe_(pipe) { InitializeCriticalSection(&lock_); }

    void start() {
        thread_ = CreateThread(nullptr, 0, run, this, 0, nullptr);
        if (thread_) refuseOthersAccess(thread_, ThreadAccessLeft);
    }

    // What was sent (at most MaxReportBytes of it) and how much, once the pipe is closed or
    // `graceMs` have passed.
    std::string collect(DWORD graceMs, uint64_t &received) {
        if (thread_ && WaitForSingleObject(thread_, graceMs) != WAIT_OBJECT_0) CancelSynchronousIo(thread_);
        EnterCriticalSection(&lock_);
        std::string bytes = bytes_;
        received = received_;
        LeaveCriticalSection(&lock_);
        return bytes;
    }

  private:
    static DWORD WINAPI run(void *self) {
        auto *reader = static_cast<PipeReader *>(self);
        char buf[16384];
        DWORD got;
        while (ReadFile(reader->pipe_, buf, sizeof buf, &got, nullptr) && got) {
            EnterCriticalSection(&reader->lock_);
            if (reader->bytes_.size() < MaxReportBytes) reader->bytes_.append(buf, got);
            reader->received_ += got;
            LeaveCriticalSection(&reader->lock_);
        }
        return 0;
    }

    HANDLE pipe_;
    HANDLE thread_ = nullptr;
    CRITICAL_SECTION lock_;
    std::string bytes_;
    uint64_t received_ = 0;
};

// ---- Starting the worker -----------------------------------------------------------------------

std::wstring quoted(const std::wstring &s) { return L"\"" + s + L"\""; }

HANDLE inheritableNul(DWORD access) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
}

// This program's environment for the worker, with Wine's diagnostics turned off: under Wine a
// child process writes them to the error output it inherits at the Unix level, which is ours,
// whatever handles it is given. (On Windows the variable means nothing.)
std::vector<wchar_t> workerEnvironment() {
    std::vector<wchar_t> block;
    if (wchar_t *strings = GetEnvironmentStringsW()) {
        for (const wchar_t *p = strings; *p; p += wcslen(p) + 1)
            if (_wcsnicmp(p, L"WINEDEBUG=", 10) != 0) block.insert(block.end(), p, p + wcslen(p) + 1);
        FreeEnvironmentStringsW(strings);
    }
    const wchar_t quiet[] = L"WINEDEBUG=-all";
    block.insert(block.end(), quiet, quiet + sizeof quiet / sizeof *quiet);
    block.push_back(L'\0');
    return block;
}

struct StartedWorker {
    HANDLE process = nullptr, thread = nullptr;
    HANDLE pipe = nullptr;  // the read end of the worker's pipe
    DWORD ownExitCode = 0;  // what the worker ends itself with
    std::string error;      // set when it could not be started
};

std::wstring hexText(HANDLE h) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(h)));
    return text;
}

// The exit code the worker ends itself with, new for each run: a code no exception, no
// plugin-inspect code and no ExitProcess(0) gives, unknown to the plugin unless it finds it in the
// worker's memory.
DWORD chooseOwnExitCode() { return 0x20000000u | (static_cast<DWORD>(std::random_device{}()) & 0x0FFFFFFFu); }

// A pipe already holding `code` and closed at its write end: the worker reads it before it loads
// the plugin, and closes it.
HANDLE pipeHolding(DWORD code) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return nullptr;
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    DWORD wrote = 0;
    BOOL written = WriteFile(writeEnd, &code, sizeof code, &wrote, nullptr);
    CloseHandle(writeEnd);
    if (!written || wrote != sizeof code) {
        CloseHandle(readEnd);
        return nullptr;
    }
    return readEnd;
}

// Starts the worker suspended, debugged by this process, with the write end of a new pipe, the
// pipe holding its exit code, and NUL for its standard handles: it inherits nothing else of ours,
// not this program's own output.
StartedWorker startWorker(const std::wstring &pluginPath, const std::wstring &notesPath) {
    StartedWorker w;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE writeEnd;
    w.ownExitCode = chooseOwnExitCode();
    HANDLE exitCodePipe = pipeHolding(w.ownExitCode);
    if (!exitCodePipe || !CreatePipe(&w.pipe, &writeEnd, &inherit, 0)) {
        if (exitCodePipe) CloseHandle(exitCodePipe);
        w.error = "could not make a pipe for the worker";
        return w;
    }
    SetHandleInformation(w.pipe, HANDLE_FLAG_INHERIT, 0);
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE})
        SetHandleInformation(GetStdHandle(which), HANDLE_FLAG_INHERIT, 0);
    HANDLE nulIn = inheritableNul(GENERIC_READ), nulOut = inheritableNul(GENERIC_WRITE),
           nulErr = inheritableNul(GENERIC_WRITE);

    std::wstring self = modulePath(nullptr);
    std::wstring commandLine = quoted(self) + L" " + WorkerModeArgument + L" " + hexText(writeEnd) + L" " +
                               hexText(exitCodePipe) + L" " + quoted(pluginPath) + L" " + quoted(notesPath);

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nulIn;
    si.hStdOutput = nulOut;
    si.hStdError = nulErr;
    PROCESS_INFORMATION pi{};
    std::vector<wchar_t> environment = workerEnvironment();
    DWORD flags = DEBUG_ONLY_THIS_PROCESS | CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT;
    BOOL started = CreateProcessW(
        self.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, environment.data(), nullptr, &si, &pi);
    for (HANDLE h : {writeEnd, exitCodePipe, nulIn, nulOut, nulErr}) CloseHandle(h);
    if (!started) {
        w.error = "could not start the worker process (Windows error " + std::to_string(GetLastError()) + ")";
        CloseHandle(w.pipe);
        return w;
    }
    w.process = pi.hProcess;
    w.thread = pi.hThread;
    return w;
}

// A job that ends the worker, and whatever it starts, as soon as this program ends, however it
// ends; null where jobs cannot be used (the debugger connection still ends the worker with us).
HANDLE jobEndingWithUs(HANDLE process) {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    AssignProcessToJobObject(job, process);
    return job;
}

// ---- Watching it -------------------------------------------------------------------------------

// For an exception raised outside the plugin (RaiseException in a system DLL, say): the nearest
// return address on the thread's stack that leads back into the plugin; 0 when none does.
uint32_t callerInPlugin(HANDLE process, HANDLE thread, const WorkerOutcome &out) {
    if (!thread || out.pluginCode.empty()) return 0;
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    if (!GetThreadContext(thread, &context)) return 0;
    uint32_t stack[StackBytesSearched / 4];
    SIZE_T got = 0;
    auto top = reinterpret_cast<const char *>(static_cast<uintptr_t>(context.Esp));
    ReadProcessMemory(process, top, stack, sizeof stack, &got);
    if (!got) {
        // The stack may end within those bytes: read what there is, a page at a time.
        for (SIZE_T page = 0; page < sizeof stack; page += PageBytes) {
            SIZE_T part = 0;
            if (!ReadProcessMemory(process, top + page, reinterpret_cast<char *>(stack) + page, PageBytes, &part))
                break;
            got += part;
        }
    }
    for (size_t i = 0; i < got / 4; ++i)
        for (const auto &[start, end] : out.pluginCode)
            if (stack[i] >= start && stack[i] < end) return stack[i];
    return 0;
}

// The debugger's side of the worker's life: each event it reports, until it has exited, or was
// ended and had its grace period to go.
class DebugLoop {
  public:
    DebugLoop(HANDLE process, const std::wstring &pluginPath, ULONGLONG deadline, WorkerOutcome &out)
        : process_(process), plugin_(identityOf(pluginPath)), deadline_(deadline), out_(out) {}

    void run() {
        for (;;) {
            ULONGLONG t = now();
            if (!ending_ && t >= deadline_) {
                out_.timedOut = true;
                endWorker(EndedByInspector);
            }
            if (ending_ && t >= endBy_) return;
            DEBUG_EVENT ev;
            if (!WaitForDebugEvent(&ev, static_cast<DWORD>((ending_ ? endBy_ : deadline_) - t))) continue;
            ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, handle(ev));
            if (out_.exited) return;
        }
    }

  private:
    void endWorker(UINT exitCode) {
        TerminateProcess(process_, exitCode);
        ending_ = true;
        endBy_ = now() + EndingGraceMs;
    }

    // What the worker does next: DBG_CONTINUE, or DBG_EXCEPTION_NOT_HANDLED to pass an exception on.
    DWORD handle(const DEBUG_EVENT &ev) {
        switch (ev.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            if (ev.u.CreateProcessInfo.hFile) CloseHandle(ev.u.CreateProcessInfo.hFile);
            threads_[ev.dwThreadId] = ev.u.CreateProcessInfo.hThread;
            break;
        case CREATE_THREAD_DEBUG_EVENT: threads_[ev.dwThreadId] = ev.u.CreateThread.hThread; break;
        case EXIT_THREAD_DEBUG_EVENT: threads_.erase(ev.dwThreadId); break;
        case LOAD_DLL_DEBUG_EVENT:
            if (ev.u.LoadDll.hFile) {
                if (!out_.pluginBase && identityOf(ev.u.LoadDll.hFile) == plugin_)
                    pluginMapped(ev.u.LoadDll.lpBaseOfDll);
                CloseHandle(ev.u.LoadDll.hFile);
            }
            break;
        case EXCEPTION_DEBUG_EVENT: return exceptionRaised(ev);
        case EXIT_PROCESS_DEBUG_EVENT:
            out_.exited = true;
            out_.exitCode = ev.u.ExitProcess.dwExitCode;
            break;
        default: break;
        }
        return DBG_CONTINUE;
    }

    // Where the plugin lies in the worker, from the headers mapped there: its size, and its code.
    void pluginMapped(const void *base) {
        out_.pluginBase = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base));
        testhost::PeImage image(testhost::PeBytes::otherProcess(process_, base));
        if (!image.valid()) return;
        out_.pluginSize = image.headers().OptionalHeader.SizeOfImage;
        for (const testhost::PeSection &s : image.sections()) {
            uint32_t start = out_.pluginBase + s.virtualAddress;
            if (s.characteristics & IMAGE_SCN_MEM_EXECUTE) out_.pluginCode.push_back({start, start + s.virtualSize});
        }
    }

    DWORD exceptionRaised(const DEBUG_EVENT &ev) {
        const EXCEPTION_RECORD &e = ev.u.Exception.ExceptionRecord;
        // The loader's breakpoint when a debugger attaches comes before the plugin is loaded.
        if (e.ExceptionCode == EXCEPTION_BREAKPOINT && !out_.pluginBase && !loaderBreakpointSeen_) {
            loaderBreakpointSeen_ = true;
            return DBG_CONTINUE;
        }
        if (raisedOnlyForDebugger(e.ExceptionCode)) return DBG_CONTINUE;
        out_.sawException = true;
        out_.lastException = e;
        auto thread = threads_.find(ev.dwThreadId);
        out_.lastExceptionCaller = callerInPlugin(process_, thread == threads_.end() ? nullptr : thread->second, out_);
        // The worker and the plugin handle it first, as they would without us.
        if (ev.u.Exception.dwFirstChance) return DBG_EXCEPTION_NOT_HANDLED;
        if (!out_.faulted && !ending_) {
            out_.faulted = true;
            out_.fault = e;
            endWorker(e.ExceptionCode);
        }
        return DBG_CONTINUE;
    }

    HANDLE process_;
    FileIdentity plugin_;
    ULONGLONG deadline_;
    WorkerOutcome &out_;
    std::map<DWORD, HANDLE> threads_;  // the worker's threads, as the debugger was told of them
    bool loaderBreakpointSeen_ = false;
    bool ending_ = false;  // the worker was told to end; wait only for it to go
    ULONGLONG endBy_ = 0;
};

}  // namespace

WorkerOutcome superviseWorker(const std::wstring &pluginPath, const std::wstring &notesPath, DWORD timeoutMs) {
    WorkerOutcome out;
    ULONGLONG deadline = now() + timeoutMs;
    refuseOthersAccess(GetCurrentProcess(), ProcessAccessLeft);
    refuseOthersAccess(GetCurrentThread(), ThreadAccessLeft);
    StartedWorker worker = startWorker(pluginPath, notesPath);
    if (!worker.error.empty()) {
        out.startError = worker.error;
        return out;
    }
    out.ownExitCode = worker.ownExitCode;
    HANDLE job = jobEndingWithUs(worker.process);
    DebugSetProcessKillOnExit(TRUE);
    PipeReader reader(worker.pipe);
    reader.start();
    ResumeThread(worker.thread);

    DebugLoop(worker.process, pluginPath, deadline, out).run();

    if (!out.exited) TerminateProcess(worker.process, EndedByInspector);
    // Ends whatever the worker started too, which also closes any copy of the pipe they hold.
    if (job) {
        TerminateJobObject(job, EndedByInspector);
        CloseHandle(job);
    }
    out.report =
        readWorkerMessages(reader.collect(out.timedOut ? ReportGraceAfterTimeOutMs : ReportGraceMs, out.reportBytes));
    if (!out.pluginBase && out.report.moduleBase) {
        out.pluginBase = out.report.moduleBase;
        out.pluginSize = out.report.moduleSize;
    }
    CloseHandle(worker.thread);
    CloseHandle(worker.process);
    return out;
}

}  // namespace inspect
