/*
 * Turns a finished worker's outcome into an exit code and the lines to print. judge() rules out a
 * failed start and an oversized report, then asks whether a final message came and whether the
 * worker's end bears it out. A believed message is handled by its kind; a doubtful one goes to
 * garbled(), and a missing one to explainEnd(), which reads the worker's end instead. Faults are
 * worded by describeException(). The order of the tests matters throughout, since several signs
 * can be present at once and the first match decides.
 */
#include "tools/plugin-inspect/judge.h"

#include <cstdio>

namespace inspect {

namespace {

// Exception codes that windows.h does not name.
constexpr DWORD FloatMultipleFaults = 0xC00002B4;       // STATUS_FLOAT_MULTIPLE_FAULTS
constexpr DWORD FloatMultipleTraps = 0xC00002B5;        // STATUS_FLOAT_MULTIPLE_TRAPS
constexpr DWORD FastFail = 0xC0000409;                  // STATUS_STACK_BUFFER_OVERRUN, raised by __fastfail
constexpr DWORD InvalidCRuntimeParameter = 0xC0000417;  // STATUS_INVALID_CRUNTIME_PARAMETER
constexpr DWORD AssertionFailure = 0xC0000420;          // STATUS_ASSERTION_FAILURE
constexpr DWORD CxxException = 0xE06D7363;              // what a C++ throw raises ("msc")

// Null for a code not listed, which describeException() turns into a bare "exception 0x...". The
// names carry their article because they follow "faulted: " in a sentence.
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
    case FloatMultipleFaults: return "floating-point faults";
    case FloatMultipleTraps: return "floating-point traps";
    case FastFail: return "a fast fail (__fastfail)";
    case InvalidCRuntimeParameter: return "an invalid C runtime parameter";
    case AssertionFailure: return "an assertion failure";
    case CxxException: return "a C++ exception";
    default: return nullptr;
    }
}

// Pads to eight digits, so 5 becomes 0x00000005; the ten characters and the terminator fit the
// buffer.
std::string hex8(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

std::string offsetInPlugin(const std::string &pluginName, uint32_t offset) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "+0x%X", offset);
    return pluginName + buf;
}

// Each phrase has to work as the subject of the sentences built on it, as in "start-up did not
// return within 10000 ms".
std::string during(Stage stage) {
    switch (stage) {
    case Stage::Loading: return "loading (in DllMain)";
    case Stage::StartingUp: return "start-up";
    case Stage::ReadingRecords: return "reading the records";
    case Stage::Sweeping: return "the sweep of the functions the notes call fixed";
    case Stage::None: break;
    }
    // The closing comma ends the aside, giving "the worker, before loading, ended the worker
    // process ...".
    return "the worker, before loading,";
}

// With `report` false, main prints the line to standard error and no registration.
Verdict failed(ExitCode code, std::string line) { return {code, {std::move(line)}, false}; }

// A registration the worker sent whole: reported, unless the notes' lines are not its lines.
Verdict judgeRegistration(const Registration &r) {
    // Differences come before everything else: their lines stand alone, and inconsistencies or
    // findings in the same registration are not mentioned.
    if (!r.notesDifferences.empty()) return {NotesRefused, r.notesDifferences, false};
    Verdict v{Printed, {}, true};
    for (const std::string &f : r.inconsistencies) v.lines.push_back(RecordsInconsistentLine + f);
    v.lines.insert(v.lines.end(), r.notesFindings.begin(), r.notesFindings.end());
    // Inconsistent records outrank notes findings in the code, though the lines of both are kept:
    // one inconsistency and two findings give three lines and RecordsInconsistent.
    v.code = !r.inconsistencies.empty() ? RecordsInconsistent : !r.notesFindings.empty() ? NotesRefused : Printed;
    return v;
}

// A worker that sent no final report, or whose last word was that the plugin's thread ended or
// faulted out of the debugger's sight: what happened to it, in one line.
Verdict explainEnd(const WorkerOutcome &w, DWORD timeoutMs, const std::string &pluginName) {
    // The tests run from the most telling sign to the least. The last return is what remains when
    // no time-out, fault, ended thread, matching exception code or garbled report explains the
    // end.
    const WorkerReport &r = w.report;
    std::string phase = during(r.stage);
    auto fault = [&](const EXCEPTION_RECORD &e, uint32_t caller) {
        return describeException(e, caller, w.pluginBase, w.pluginSize, pluginName);
    };
    // Comes before the fault tests, so a worker that ran out of time is reported as such even if
    // exceptions were seen earlier.
    if (w.timedOut) {
        if (r.stage == Stage::Loading)
            return failed(TimedOut,
                          "loading did not finish within " + std::to_string(timeoutMs) +
                              " ms (DllMain did not return); the worker was ended");
        return failed(TimedOut,
                      phase + " did not return within " + std::to_string(timeoutMs) + " ms; the worker was ended");
    }
    if (w.faulted) return failed(PluginFailed, phase + " faulted: " + fault(w.fault, w.lastExceptionCaller));
    // This fault came in the worker's own message, not from the debugger, so no caller is known
    // and 0 is passed; the text then has no "called from".
    if (r.final && r.finalKind == MessageKind::HiddenFault)
        return failed(PluginFailed, phase + " faulted: " + fault(r.hiddenFault, 0) + " (after hiding the debugger)");
    if (r.final && r.finalKind == MessageKind::ThreadEnded)
        return failed(PluginFailed, phase + " ended its thread (ExitThread) instead of returning; no report");
    // An exception nobody handled ends the worker with its code.
    if (w.exited && w.sawException && w.exitCode == w.lastException.ExceptionCode)
        return failed(PluginFailed, phase + " faulted: " + fault(w.lastException, w.lastExceptionCaller));
    // Tested before the general case below, whose exit code would say less than the unreadable
    // report does.
    if (r.garbled) return failed(PluginFailed, phase + " left a report that cannot be read; the worker was ended");
    return failed(PluginFailed,
                  phase + " ended the worker process (exit code " + std::to_string(w.exitCode) +
                      ", as by ExitProcess or TerminateProcess) before its report was complete");
}

// A worker ends as a worker does: by itself, with the exit code of its run, and nothing else.
bool endedAsWorker(const WorkerOutcome &w) {
    // The exit code alone does not settle it: a worker that faulted or timed out is refused even
    // if the codes agree.
    return w.exited && w.exitCode == w.ownExitCode && !w.faulted && !w.timedOut;
}

// A final message that is not to be believed: more came after it, or the worker did not end as a
// worker ends (what wrote it may have been the plugin).
Verdict garbled(const WorkerOutcome &w, DWORD timeoutMs, const std::string &pluginName) {
    // judge() comes here only when more followed the final message or endedAsWorker() was false.
    // So in the `exited` branch, with the earlier ones ruled out, the exit code must differ from
    // the worker's own, as the text says.
    std::string why;
    if (w.report.moreAfterFinal)
        why = "more came after its final message";
    else if (w.faulted)
        why = "its final message was followed by a fault: " +
              describeException(w.fault, w.lastExceptionCaller, w.pluginBase, w.pluginSize, pluginName);
    else if (w.timedOut)
        why = "the worker did not end within " + std::to_string(timeoutMs) + " ms";
    else if (w.exited)
        why = "its final message was followed by an end with exit code " + std::to_string(w.exitCode) +
              " (as by ExitProcess or TerminateProcess), not the worker's own";
    else
        why = "the worker did not end after its final message";
    return failed(PluginFailed, during(w.report.stage) + " left a garbled report: " + why + "; no report");
}

}  // namespace

Verdict judge(const WorkerOutcome &w, DWORD timeoutMs, const std::string &pluginName) {
    // Comes first because without a started worker there is no report or end to weigh.
    if (!w.startError.empty()) return failed(PluginFailed, w.startError);
    // A report of exactly MaxReportBytes still passes.
    if (w.reportBytes > MaxReportBytes)
        return failed(PluginFailed,
                      "the worker sent a report of " + std::to_string(w.reportBytes) + " bytes, more than the " +
                          std::to_string(MaxReportBytes) + " bytes plugin-inspect takes; no report");
    const WorkerReport &r = w.report;
    // Belief is settled before the kind of message is looked at. Past the next line, a final
    // message exists, nothing followed it, and the worker exited by itself with its own code.
    if (r.final && (r.moreAfterFinal || !endedAsWorker(w))) return garbled(w, timeoutMs, pluginName);
    if (!r.final) return explainEnd(w, timeoutMs, pluginName);
    switch (r.finalKind) {
    case MessageKind::Registration: return judgeRegistration(r.registration);
    case MessageKind::Refusal: {
        // A load refused because DllMain raised an exception is a fault of the plugin's.
        if (r.stage == Stage::Loading && r.refusal.windowsError && w.sawException &&
            r.refusal.windowsError == w.lastException.ExceptionCode)
            return failed(
                PluginFailed,
                "loading (in DllMain) faulted: " +
                    describeException(w.lastException, w.lastExceptionCaller, w.pluginBase, w.pluginSize, pluginName) +
                    "; the loader refused the plugin");
        // The worker refuses with the codes that are about the file; any other is the worker failing.
        bool aboutTheFile = r.refusal.exitCode == NotLoadable || r.refusal.exitCode == NoEntryPoint;
        // The number is cast to ExitCode only when it is one of the two codes tested above, so no
        // other value from the worker can become the exit code.
        return failed(aboutTheFile ? static_cast<ExitCode>(r.refusal.exitCode) : PluginFailed, r.refusal.why);
    }
    // Unlike the inconsistencies in judgeRegistration(), which go with a printed report, these
    // come without a registration, so `report` stays false.
    case MessageKind::RecordFaults: {
        Verdict v{RecordsInconsistent, {}, false};
        for (const std::string &f : r.faults) v.lines.push_back(RecordsInconsistentLine + f);
        return v;
    }
    // Named one by one instead of by a default, so a compiler can warn when a new MessageKind is
    // not handled here.
    case MessageKind::StageReached:
    case MessageKind::ThreadEnded:
    case MessageKind::HiddenFault: break;
    }
    // Time-outs and debugger-seen faults are already excluded here, so explainEnd() goes on to its
    // HiddenFault and ThreadEnded tests.
    return explainEnd(w, timeoutMs, pluginName);
}

// Changes the code from Printed alone, so an earlier RecordsInconsistent survives while the lines
// are still added. An empty list changes nothing.
void addNotesFindings(Verdict &v, const std::vector<std::string> &lines) {
    v.lines.insert(v.lines.end(), lines.begin(), lines.end());
    if (!lines.empty() && v.code == Printed) v.code = NotesRefused;
}

std::string describeException(const EXCEPTION_RECORD &e, uint32_t caller, uint32_t pluginBase, uint32_t pluginSize,
                              const std::string &pluginName) {
    const char *name = exceptionName(e.ExceptionCode);
    std::string code = hex8(e.ExceptionCode);
    std::string out = name ? std::string(name) + " (" + code + ")" : "exception " + code;
    // Windows gives an access violation two parameters: the kind of access (0 read, 1 write, 8
    // execute) and the address. With 1 and 0x10 the text becomes "an access violation (0xC0000005)
    // writing 0x00000010". The count is checked because entries beyond it hold nothing meaningful.
    if (e.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && e.NumberParameters >= 2) {
        ULONG_PTR how = e.ExceptionInformation[0];
        out += how == 1 ? " writing " : how == 8 ? " executing " : " reading ";
        out += hex8(static_cast<uint32_t>(e.ExceptionInformation[1]));
    }
    if (e.ExceptionCode == FastFail && e.NumberParameters >= 1)
        out += " with code " + std::to_string(static_cast<uint32_t>(e.ExceptionInformation[0]));
    auto at = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(e.ExceptionAddress));
    // Comparing the difference with the size avoids adding base and size, which could overflow 32
    // bits; the test before it keeps the subtraction from wrapping. With base 0x10000000 and size
    // 0x5000, 0x10004FFF is inside as +0x4FFF and 0x10005000 is outside. A base of 0 counts as no
    // plugin loaded.
    if (pluginBase && at >= pluginBase && at - pluginBase < pluginSize) {
        out += " at " + offsetInPlugin(pluginName, at - pluginBase);
    } else {
        out += " at " + hex8(at) + " (outside the plugin)";
        // A caller of 0 means none is known. Otherwise it is shown relative to the base:
        // 0x10001234 with base 0x10000000 gives +0x1234.
        if (caller) out += ", called from " + offsetInPlugin(pluginName, caller - pluginBase);
    }
    return out;
}

}  // namespace inspect
