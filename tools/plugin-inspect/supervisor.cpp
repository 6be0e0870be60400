#include "tools/plugin-inspect/supervisor.h"

#include <cstddef>
#include <cstdio>
#include <cwchar>
#include <map>

#include "tools/plugin-inspect/pe_file.h"
#include "tools/plugin-inspect/text_encoding.h"

namespace inspect {

namespace {

// Everything the worker writes to the pipe, collected by a thread of its own so that the
// debugger loop never waits on the pipe.
struct PipeReader {
    HANDLE pipe;
    CRITICAL_SECTION lock;
    std::string bytes;
};

// Far beyond any real registration; a worker sending more is not believed.
constexpr size_t MaxReportBytes = 64u << 20;

DWORD WINAPI readPipe(void *arg) {
    auto *reader = static_cast<PipeReader *>(arg);
    char buf[16384];
    DWORD got;
    while (ReadFile(reader->pipe, buf, sizeof buf, &got, nullptr) && got) {
        EnterCriticalSection(&reader->lock);
        if (reader->bytes.size() < MaxReportBytes) reader->bytes.append(buf, got);
        LeaveCriticalSection(&reader->lock);
    }
    return 0;
}

std::wstring quoted(const std::wstring &s) { return L"\"" + s + L"\""; }

HANDLE inheritableNul(DWORD access) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
}

ULONGLONG now() { return GetTickCount64(); }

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

// For an exception raised outside the plugin (RaiseException in a system DLL, say): the nearest
// return address on the thread's stack that leads back into the plugin; 0 when none does.
uint32_t callerInPlugin(HANDLE process, HANDLE thread, const WorkerOutcome &out) {
    if (!thread || out.pluginCode.empty()) return 0;
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    if (!GetThreadContext(thread, &context)) return 0;
    uint32_t stack[4096];
    SIZE_T got = 0;
    ReadProcessMemory(process, reinterpret_cast<const void *>(static_cast<uintptr_t>(context.Esp)), stack, sizeof stack, &got);
    if (!got) {
        // The stack may end within those bytes: read what there is, a page at a time.
        for (SIZE_T page = 0; page < sizeof stack; page += 4096) {
            SIZE_T part = 0;
            if (!ReadProcessMemory(process, reinterpret_cast<const void *>(static_cast<uintptr_t>(context.Esp + page)),
                                   reinterpret_cast<char *>(stack) + page, 4096, &part))
                break;
            got += part;
        }
    }
    for (size_t i = 0; i < got / 4; ++i)
        for (const auto &[start, end] : out.pluginCode)
            if (stack[i] >= start && stack[i] < end) return stack[i];
    return 0;
}

}  // namespace

WorkerOutcome superviseWorker(const std::wstring &pluginPath, DWORD timeoutMs) {
    WorkerOutcome out;
    FileIdentity plugin = identityOf(pluginPath);

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        out.startError = "could not make a pipe for the worker";
        return out;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    // The worker inherits only what is made for it: not this program's own output.
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE})
        SetHandleInformation(GetStdHandle(which), HANDLE_FLAG_INHERIT, 0);
    HANDLE nulIn = inheritableNul(GENERIC_READ), nulOut = inheritableNul(GENERIC_WRITE),
           nulErr = inheritableNul(GENERIC_WRITE);

    std::wstring self = modulePath(nullptr);
    wchar_t handleText[16];
    std::swprintf(handleText, 16, L"%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(writeEnd)));
    std::wstring commandLine = quoted(self) + L" " + WorkerModeArgument + L" " + handleText + L" " + quoted(pluginPath);

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nulIn;
    si.hStdOutput = nulOut;
    si.hStdError = nulErr;
    PROCESS_INFORMATION pi{};
    ULONGLONG deadline = now() + timeoutMs;
    std::vector<wchar_t> environment = workerEnvironment();
    BOOL started = CreateProcessW(self.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                  DEBUG_ONLY_THIS_PROCESS | CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                                  environment.data(), nullptr, &si, &pi);
    CloseHandle(writeEnd);
    CloseHandle(nulIn);
    CloseHandle(nulOut);
    CloseHandle(nulErr);
    if (!started) {
        out.startError = "could not start the worker process (Windows error " + std::to_string(GetLastError()) + ")";
        CloseHandle(readEnd);
        return out;
    }

    // The job ends the worker, and whatever it starts, as soon as this program ends, however it
    // ends. Where jobs cannot be used, the debugger connection still ends the worker with us.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        AssignProcessToJobObject(job, pi.hProcess);
    }
    DebugSetProcessKillOnExit(TRUE);

    PipeReader reader{readEnd, {}, {}};
    InitializeCriticalSection(&reader.lock);
    HANDLE readerThread = CreateThread(nullptr, 0, readPipe, &reader, 0, nullptr);
    ResumeThread(pi.hThread);

    std::map<DWORD, HANDLE> threads;  // the worker's threads, as the debugger was told of them
    bool loaderBreakpointSeen = false;
    bool ending = false;  // the worker was told to end; wait only for it to go
    ULONGLONG endBy = 0;
    for (;;) {
        ULONGLONG t = now();
        if (!ending && t >= deadline) {
            out.timedOut = true;
            TerminateProcess(pi.hProcess, 1);
            ending = true;
            endBy = t + 2000;
        }
        if (ending && t >= endBy) break;
        DWORD wait = static_cast<DWORD>((ending ? endBy : deadline) - t);
        DEBUG_EVENT ev;
        if (!WaitForDebugEvent(&ev, wait)) continue;
        DWORD status = DBG_CONTINUE;
        switch (ev.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            if (ev.u.CreateProcessInfo.hFile) CloseHandle(ev.u.CreateProcessInfo.hFile);
            threads[ev.dwThreadId] = ev.u.CreateProcessInfo.hThread;
            break;
        case CREATE_THREAD_DEBUG_EVENT: threads[ev.dwThreadId] = ev.u.CreateThread.hThread; break;
        case EXIT_THREAD_DEBUG_EVENT: threads.erase(ev.dwThreadId); break;
        case LOAD_DLL_DEBUG_EVENT:
            if (ev.u.LoadDll.hFile) {
                if (identityOf(ev.u.LoadDll.hFile) == plugin && !out.pluginBase) {
                    out.pluginBase = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ev.u.LoadDll.lpBaseOfDll));
                    IMAGE_DOS_HEADER dos{};
                    IMAGE_NT_HEADERS32 nt{};
                    SIZE_T got = 0;
                    auto *base = static_cast<const char *>(ev.u.LoadDll.lpBaseOfDll);
                    if (ReadProcessMemory(pi.hProcess, base, &dos, sizeof dos, &got) &&
                        ReadProcessMemory(pi.hProcess, base + dos.e_lfanew, &nt, sizeof nt, &got)) {
                        out.pluginSize = nt.OptionalHeader.SizeOfImage;
                        const char *table = base + dos.e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                                            nt.FileHeader.SizeOfOptionalHeader;
                        for (unsigned i = 0; i < nt.FileHeader.NumberOfSections && i < 96; ++i) {
                            IMAGE_SECTION_HEADER section{};
                            if (!ReadProcessMemory(pi.hProcess, table + i * sizeof section, &section, sizeof section, &got)) break;
                            if (section.Characteristics & IMAGE_SCN_MEM_EXECUTE)
                                out.pluginCode.push_back({out.pluginBase + section.VirtualAddress,
                                                          out.pluginBase + section.VirtualAddress + section.Misc.VirtualSize});
                        }
                    }
                }
                CloseHandle(ev.u.LoadDll.hFile);
            }
            break;
        case EXCEPTION_DEBUG_EVENT: {
            const EXCEPTION_RECORD &e = ev.u.Exception.ExceptionRecord;
            // The loader's breakpoint when a debugger attaches comes before the plugin is loaded.
            if (e.ExceptionCode == EXCEPTION_BREAKPOINT && !out.pluginBase && !loaderBreakpointSeen) {
                loaderBreakpointSeen = true;
                break;
            }
            // Raised for a bad handle only because a debugger is attached: without one the call
            // just fails, so it goes on as it would.
            if (e.ExceptionCode == EXCEPTION_INVALID_HANDLE || e.ExceptionCode == 0xC0000235) break;
            out.sawException = true;
            out.lastException = e;
            out.lastExceptionCaller = callerInPlugin(pi.hProcess, threads[ev.dwThreadId], out);
            if (ev.u.Exception.dwFirstChance) {
                // The worker and the plugin handle it first, as they would without us.
                status = DBG_EXCEPTION_NOT_HANDLED;
            } else if (!out.faulted && !ending) {
                out.faulted = true;
                out.fault = e;
                TerminateProcess(pi.hProcess, e.ExceptionCode);
                ending = true;
                endBy = now() + 2000;
            }
            break;
        }
        case EXIT_PROCESS_DEBUG_EVENT:
            out.exited = true;
            out.exitCode = ev.u.ExitProcess.dwExitCode;
            break;
        default: break;
        }
        ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, status);
        if (out.exited) break;
    }
    if (!out.exited) TerminateProcess(pi.hProcess, 1);
    // Ends whatever the worker started too, which also closes any copy of the pipe they hold.
    if (job) {
        TerminateJobObject(job, 1);
        CloseHandle(job);
    }
    DWORD grace = out.timedOut ? 1000 : 3000;
    if (readerThread && WaitForSingleObject(readerThread, grace) != WAIT_OBJECT_0) CancelSynchronousIo(readerThread);
    EnterCriticalSection(&reader.lock);
    std::string bytes = reader.bytes;
    LeaveCriticalSection(&reader.lock);
    out.report = readWorkerMessages(bytes);
    if (!out.pluginBase && out.report.moduleBase) {
        out.pluginBase = out.report.moduleBase;
        out.pluginSize = out.report.moduleSize;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return out;
}

namespace {

const char *exceptionName(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "an access violation";
    case EXCEPTION_BREAKPOINT: return "a breakpoint (int3)";
    case EXCEPTION_SINGLE_STEP: return "a single-step trap";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "an illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION: return "a privileged instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "an integer division by zero";
    case EXCEPTION_INT_OVERFLOW: return "an integer overflow";
    case EXCEPTION_STACK_OVERFLOW: return "a stack overflow";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "an array bounds fault";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "a misaligned access";
    case EXCEPTION_IN_PAGE_ERROR: return "a page error";
    case EXCEPTION_GUARD_PAGE: return "a guard page hit";
    case EXCEPTION_INVALID_HANDLE: return "an invalid handle";
    case EXCEPTION_NONCONTINUABLE_EXCEPTION: return "a non-continuable exception continued";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: return "a floating-point division by zero";
    case EXCEPTION_FLT_INVALID_OPERATION: return "an invalid floating-point operation";
    case EXCEPTION_FLT_OVERFLOW: return "a floating-point overflow";
    case EXCEPTION_FLT_UNDERFLOW: return "a floating-point underflow";
    case EXCEPTION_FLT_INEXACT_RESULT: return "an inexact floating-point result";
    case EXCEPTION_FLT_DENORMAL_OPERAND: return "a denormal floating-point operand";
    case EXCEPTION_FLT_STACK_CHECK: return "a floating-point stack fault";
    case 0xC00002B4: return "floating-point faults";
    case 0xC00002B5: return "floating-point traps";
    case 0xC0000409: return "a fast fail (__fastfail)";
    case 0xC0000417: return "an invalid C runtime parameter";
    case 0xC0000420: return "an assertion failure";
    case 0xE06D7363: return "a C++ exception";
    default: return nullptr;
    }
}

std::string hex8(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

}  // namespace

std::string describeException(const EXCEPTION_RECORD &e, uint32_t caller, uint32_t pluginBase, uint32_t pluginSize,
                              const std::string &pluginName) {
    const char *name = exceptionName(e.ExceptionCode);
    std::string out = name ? std::string(name) + " (" + hex8(e.ExceptionCode) + ")" : "exception " + hex8(e.ExceptionCode);
    if (e.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && e.NumberParameters >= 2) {
        ULONG_PTR how = e.ExceptionInformation[0];
        out += how == 1 ? " writing " : how == 8 ? " executing " : " reading ";
        out += hex8(static_cast<uint32_t>(e.ExceptionInformation[1]));
    }
    if (e.ExceptionCode == 0xC0000409 && e.NumberParameters >= 1)
        out += " with code " + std::to_string(static_cast<uint32_t>(e.ExceptionInformation[0]));
    auto at = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(e.ExceptionAddress));
    if (pluginBase && at >= pluginBase && at - pluginBase < pluginSize) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "+0x%X", at - pluginBase);
        out += " at " + pluginName + buf;
    } else {
        out += " at " + hex8(at) + " (outside the plugin)";
        if (caller) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "+0x%X", caller - pluginBase);
            out += ", called from " + pluginName + buf;
        }
    }
    return out;
}

}  // namespace inspect
