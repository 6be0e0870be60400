// judge() on made-up worker outcomes, without starting a process: each way a worker can end gets
// its exit code and its one line (one per fault for records that do not hold together).
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tools/plugin-inspect/judge.h"

namespace {

using namespace inspect;

// The made-up plugin covers 0x10000000 up to 0x10005000. An address inside is expected as an
// offset, so Base + 0x1000 reads p.dll+0x1000, while 0x7B012866 lies beyond the end and is
// expected in full.
constexpr uint32_t Base = 0x10000000;
constexpr uint32_t Size = 0x5000;
constexpr DWORD TimeoutMs = 500;

// Builds the record Windows would hand a debugger. For an access violation the details are the
// kind of access (0 reads, 1 writes) and the address touched, so {1, 8} is a write to 0x00000008.
// The array in the record holds EXCEPTION_MAXIMUM_PARAMETERS entries, and details must not be
// longer.
EXCEPTION_RECORD exception(DWORD code, uint32_t address, std::vector<ULONG_PTR> details = {}) {
    EXCEPTION_RECORD e{};
    e.ExceptionCode = code;
    e.ExceptionAddress = reinterpret_cast<void *>(static_cast<uintptr_t>(address));
    e.NumberParameters = static_cast<DWORD>(details.size());
    for (size_t i = 0; i < details.size(); ++i) e.ExceptionInformation[i] = details[i];
    return e;
}

// A worker that reached `stage` with the plugin mapped at Base, and nothing else yet.
WorkerOutcome reached(Stage stage) {
    WorkerOutcome w;
    w.report.stage = stage;
    w.pluginBase = Base;
    w.pluginSize = Size;
    return w;
}

// The code the worker of these outcomes ends itself with.
constexpr DWORD OwnExitCode = 0x2345ABCD;

// Called after finalMessage(), this replaces the exit code but leaves ownExitCode, which is how a
// row makes the two disagree.
void exitedWith(WorkerOutcome &w, DWORD code) {
    w.exited = true;
    w.exitCode = code;
}

// A final message, and the worker's own end after it.
void finalMessage(WorkerOutcome &w, MessageKind kind) {
    w.report.final = true;
    w.report.finalKind = kind;
    w.ownExitCode = OwnExitCode;
    exitedWith(w, OwnExitCode);
}

// One row of the table: make changes a fresh outcome, and the verdict must then have exactly this
// code and these lines, in this order.
struct Case {
    const char *what;
    std::function<void(WorkerOutcome &)> make;  // from reached(StartingUp)
    ExitCode code;
    std::vector<std::string> lines;
};

const Case cases[] = {
    // A report to believe.
    {"a registration", [](WorkerOutcome &w) { finalMessage(w, MessageKind::Registration); }, Printed, {}},
    // A registration with its findings: records that do not hold together before the notes.
    {"a registration whose records do not hold together, and notes it contradicts",
     [](WorkerOutcome &w) {
         // Both kinds of finding are present: the verdict takes the code for inconsistent records,
         // not the one for notes, yet the lines of both are kept.
         finalMessage(w, MessageKind::Registration);
         w.report.registration.inconsistencies = {"class \"A\" is registered twice"};
         w.report.registration.notesFindings = {"notes.txt:4: method 1: the plugin gave integer 3"};
     },
     RecordsInconsistent,
     {"records do not hold together: class \"A\" is registered twice",
      "notes.txt:4: method 1: the plugin gave integer 3"}},
    {"a registration its notes do not fit",
     [](WorkerOutcome &w) {
         // A difference in the records hides the findings: the text "never judged" must not show
         // up among the lines.
         finalMessage(w, MessageKind::Registration);
         w.report.registration.notesDifferences = {"notes.txt:2: the file says \"x\"; the plugin registered \"y\""};
         w.report.registration.notesFindings = {"never judged"};
     },
     NotesRefused,
     {"notes.txt:2: the file says \"x\"; the plugin registered \"y\""}},
    {"a registration its notes contradict",
     [](WorkerOutcome &w) {
         // The same finding as in the row with inconsistent records, but alone, so here it decides
         // the code.
         finalMessage(w, MessageKind::Registration);
         w.report.registration.notesFindings = {"notes.txt:4: method 1: the plugin gave integer 3"};
     },
     NotesRefused,
     {"notes.txt:4: method 1: the plugin gave integer 3"}},
    // A final message not followed by the worker's own end, or followed by more, is not believed:
    // the plugin may have written it.
    {"a registration, then an exit with code 0",
     [](WorkerOutcome &w) {
         // The final message expects the end 0x2345ABCD; an exit with 0 does not match it, so even
         // an ordinary success code makes the report unbelievable.
         finalMessage(w, MessageKind::Registration);
         exitedWith(w, 0);
     },
     PluginFailed,
     {"start-up left a garbled report: its final message was followed by an end with exit code 0 (as by ExitProcess "
      "or TerminateProcess), not the worker's own; no report"}},
    {"a registration, then more",
     [](WorkerOutcome &w) {
         // The exit code still matches here, so the extra data alone is what spoils the report.
         finalMessage(w, MessageKind::Registration);
         w.report.moreAfterFinal = true;
     },
     PluginFailed,
     {"start-up left a garbled report: more came after its final message; no report"}},
    {"a refusal, then a fault",
     [](WorkerOutcome &w) {
         // The matching exit code set by finalMessage() does not help: the fault after the message
         // is what gets reported.
         finalMessage(w, MessageKind::Refusal);
         w.faulted = true;
         w.fault = exception(EXCEPTION_ACCESS_VIOLATION, Base + 0x1000, {0, 0});
     },
     PluginFailed,
     {"start-up left a garbled report: its final message was followed by a fault: an access violation (0xC0000005) "
      "reading 0x00000000 at p.dll+0x1000; no report"}},
    {"record faults, then the time-out",
     [](WorkerOutcome &w) {
         // finalMessage() marks the worker as exited, which has to be undone for one that hangs.
         // Since a final message had come, the verdict is a failed plugin and not TimedOut.
         finalMessage(w, MessageKind::RecordFaults);
         w.exited = false;
         w.timedOut = true;
     },
     PluginFailed,
     {"start-up left a garbled report: the worker did not end within 500 ms; no report"}},
    {"a report beyond the limit",
     [](WorkerOutcome &w) { w.reportBytes = MaxReportBytes + 1; },
     PluginFailed,
     {"the worker sent a report of 67108865 bytes, more than the 67108864 bytes plugin-inspect takes; no report"}},
    // Out of time: the stage says where.
    {"time-out in DllMain",
     [](WorkerOutcome &w) {
         // reached() gave StartingUp; the earlier stage changes both the subject of the line and
         // the hint about DllMain.
         w.report.stage = Stage::Loading;
         w.timedOut = true;
     },
     TimedOut,
     {"loading did not finish within 500 ms (DllMain did not return); the worker was ended"}},
    {"time-out in start-up",
     [](WorkerOutcome &w) { w.timedOut = true; },
     TimedOut,
     {"start-up did not return within 500 ms; the worker was ended"}},
    {"time-out reading records, with a fault as it was ended",
     [](WorkerOutcome &w) {
         // Both a time-out and a fault are set. The time-out wins, and the expected line does not
         // mention the fault.
         w.report.stage = Stage::ReadingRecords;
         w.timedOut = true;
         w.faulted = true;
         w.fault = exception(EXCEPTION_ACCESS_VIOLATION, Base + 0x10, {0, 0});
     },
     TimedOut,
     {"reading the records did not return within 500 ms; the worker was ended"}},
    // Faults, told by where they happened.
    {"a fault inside the plugin",
     [](WorkerOutcome &w) {
         // The access kind 1 and address 8 become "writing 0x00000008", and the offset 0x1000 is
         // the address less Base.
         w.faulted = true;
         w.fault = exception(EXCEPTION_ACCESS_VIOLATION, Base + 0x1000, {1, 8});
     },
     PluginFailed,
     {"start-up faulted: an access violation (0xC0000005) writing 0x00000008 at p.dll+0x1000"}},
    {"a fault outside the plugin, called from it",
     [](WorkerOutcome &w) {
         // The fault address is outside the plugin, so the line adds the caller, Base + 0x103, as
         // an offset within it.
         w.faulted = true;
         w.fault = exception(0xE06D7363, 0x7B012866);
         w.lastExceptionCaller = Base + 0x103;
     },
     PluginFailed,
     {"start-up faulted: a C++ exception (0xE06D7363) at 0x7B012866 (outside the plugin), called from p.dll+0x103"}},
    {"an unnamed exception outside the plugin, no caller",
     [](WorkerOutcome &w) {
         // With lastExceptionCaller left as it was, the "called from" part is dropped, and a code
         // without a known name is given as a bare number.
         w.faulted = true;
         w.fault = exception(0xE0123456, 0x7B000000);
     },
     PluginFailed,
     {"start-up faulted: exception 0xE0123456 at 0x7B000000 (outside the plugin)"}},
    {"a fast fail with its code",
     [](WorkerOutcome &w) {
         // The first detail of a fast fail is its code, so {7} must appear as "with code 7" rather
         // than as an access kind.
         w.faulted = true;
         w.fault = exception(0xC0000409, Base + 0x101F, {7});
     },
     PluginFailed,
     {"start-up faulted: a fast fail (__fastfail) (0xC0000409) with code 7 at p.dll+0x101F"}},
    {"a fault after hiding the debugger",
     [](WorkerOutcome &w) {
         // This fault arrives in the worker's own message, not through w.faulted, and the worker
         // then ends as expected. It is still judged a fault, with a remark on how it was learned.
         finalMessage(w, MessageKind::HiddenFault);
         w.report.hiddenFault = exception(EXCEPTION_ACCESS_VIOLATION, Base + 0x102C, {1, 0x10});
     },
     PluginFailed,
     {"start-up faulted: an access violation (0xC0000005) writing 0x00000010 at p.dll+0x102C (after hiding the "
      "debugger)"}},
    {"an exit with the code of the last exception",
     [](WorkerOutcome &w) {
         // Nothing sets w.faulted here. The exit code equals the code of the last exception seen,
         // 0xC0000094, and that is enough to report the end as that fault.
         w.sawException = true;
         w.lastException = exception(EXCEPTION_INT_DIVIDE_BY_ZERO, Base + 0x20);
         exitedWith(w, EXCEPTION_INT_DIVIDE_BY_ZERO);
     },
     PluginFailed,
     {"start-up faulted: an integer division by zero (0xC0000094) at p.dll+0x20"}},
    // The worker ended other than by a fault.
    {"the plugin's thread ended",
     [](WorkerOutcome &w) { finalMessage(w, MessageKind::ThreadEnded); },
     PluginFailed,
     {"start-up ended its thread (ExitThread) instead of returning; no report"}},
    {"an exit with a handled exception's code unlike the exit code",
     [](WorkerOutcome &w) {
         // The counterpart of the row above on exit codes: the breakpoint's code is 0x80000003 and
         // the exit code is 3, so the exception counts as handled and the exit is reported by
         // itself.
         w.sawException = true;
         w.lastException = exception(EXCEPTION_BREAKPOINT, Base);
         exitedWith(w, 3);
     },
     PluginFailed,
     {"start-up ended the worker process (exit code 3, as by ExitProcess or TerminateProcess) before its report was "
      "complete"}},
    {"ended before loading",
     [](WorkerOutcome &w) {
         // No stage was reached, so the line starts with the worker itself instead of naming
         // loading or start-up.
         w.report.stage = Stage::None;
         exitedWith(w, 0);
     },
     PluginFailed,
     {"the worker, before loading, ended the worker process (exit code 0, as by ExitProcess or TerminateProcess) "
      "before its report was complete"}},
    {"a garbled report",
     [](WorkerOutcome &w) {
         // An unreadable report takes precedence over the exit: the line says nothing of exit code
         // 0.
         w.report.garbled = true;
         exitedWith(w, 0);
     },
     PluginFailed,
     {"start-up left a report that cannot be read; the worker was ended"}},
    {"no worker at all",
     [](WorkerOutcome &w) { w.startError = "could not start the worker process (Windows error 2)"; },
     PluginFailed,
     {"could not start the worker process (Windows error 2)"}},
    // Refusals: the worker's code only where it is about the file.
    {"a refused load",
     [](WorkerOutcome &w) {
         // A refusal carries an exit code, an error number and the line to show. NotLoadable is
         // about the file, so the code and the text both pass through unchanged.
         finalMessage(w, MessageKind::Refusal);
         w.report.refusal = {NotLoadable, ERROR_DLL_INIT_FAILED, "could not be loaded: its DllMain returned FALSE"};
     },
     NotLoadable,
     {"could not be loaded: its DllMain returned FALSE"}},
    {"no entry point",
     [](WorkerOutcome &w) {
         // The second code that passes through from the worker; an error number of 0 makes no
         // difference to that.
         finalMessage(w, MessageKind::Refusal);
         w.report.refusal = {NoEntryPoint, 0, "no REALPluginMain export"};
     },
     NoEntryPoint,
     {"no REALPluginMain export"}},
    {"a refusal with a code not about the file",
     [](WorkerOutcome &w) {
         // Printed would mean success, so a refusal carrying it is turned into PluginFailed while
         // its text is kept.
         finalMessage(w, MessageKind::Refusal);
         w.report.refusal = {Printed, 0, "the worker could not start a thread for the plugin"};
     },
     PluginFailed,
     {"the worker could not start a thread for the plugin"}},
    {"a refusal with a code of the inspector's own",
     [](WorkerOutcome &w) {
         // RecordsInconsistent is not taken from a refusal either; the verdict gets it from the
         // registration's inconsistencies or from record faults.
         finalMessage(w, MessageKind::Refusal);
         w.report.refusal = {RecordsInconsistent, 0, "records, says the worker"};
     },
     PluginFailed,
     {"records, says the worker"}},
    {"a load refused for an exception DllMain raised",
     [](WorkerOutcome &w) {
         // The refusal's error number and the last exception have the same code,
         // EXCEPTION_BREAKPOINT. The row expects the exception to be told with its place, in the
         // fault wording, instead of the refusal's text, and NotLoadable to become PluginFailed.
         w.report.stage = Stage::Loading;
         finalMessage(w, MessageKind::Refusal);
         w.report.refusal = {NotLoadable, EXCEPTION_BREAKPOINT, "could not be loaded: its DllMain raised an exception"};
         w.sawException = true;
         w.lastException = exception(EXCEPTION_BREAKPOINT, Base + 0x103B);
     },
     PluginFailed,
     {"loading (in DllMain) faulted: a breakpoint (int3) (0x80000003) at p.dll+0x103B; the loader refused the plugin"}},
    // Records the worker found pointing where they must not: one line each.
    {"record faults",
     [](WorkerOutcome &w) {
         // Two faults give two lines in the order they were found, each with the same prefix.
         finalMessage(w, MessageKind::RecordFaults);
         w.report.faults = {"class name is null", "class BrokenVRK methods: a count of 3 without a table"};
     },
     RecordsInconsistent,
     {"records do not hold together: class name is null",
      "records do not hold together: class BrokenVRK methods: a count of 3 without a table"}},
};

// Runs the table through judge() with one time limit and plugin name, which is why the expected
// lines say 500 ms and p.dll.
TEST(Judge, EachWayAWorkerEndsGetsItsCodeAndLine) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new outcome for each row keeps the flags set by one row out of the next.
        WorkerOutcome w = reached(Stage::StartingUp);
        c.make(w);
        Verdict v = judge(w, TimeoutMs, "p.dll");
        EXPECT_EQ(v.code, c.code);
        EXPECT_EQ(v.lines, c.lines);
    }
}

// Before the debugger saw the plugin mapped there is no base: every address is outside it.
TEST(Judge, AFaultBeforeThePluginIsMappedIsOutsideIt) {
    // With base and size both 0 the plugin's range is empty. The address 0x1000 must then be
    // printed in full and not as p.dll+0x1000, which a subtraction of the zero base would give.
    WorkerOutcome w = reached(Stage::Loading);
    w.pluginBase = w.pluginSize = 0;
    w.faulted = true;
    w.fault = exception(EXCEPTION_ACCESS_VIOLATION, 0x1000, {0, 0});
    EXPECT_EQ(judge(w, TimeoutMs, "p.dll").lines,
              std::vector<std::string>{"loading (in DllMain) faulted: an access violation (0xC0000005) reading "
                                       "0x00000000 at 0x00001000 (outside the plugin)"});
}

}  // namespace
