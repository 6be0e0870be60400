// What crosses between plugin-inspect and its worker process, in one place both sides include:
// the argument that starts a worker, the stages it announces, the messages it sends over its pipe
// and their byte form, and the reader that turns the bytes back into what the worker said.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/plugin-inspect/model_names.h"

namespace inspect {

// The first argument that selects the worker mode; then the pipe handle, the handle it reads its
// exit code from (both hexadecimal), the plugin's full path and the notes file (may be empty).
inline constexpr const wchar_t *WorkerModeArgument = L"--worker-for-plugin-inspect";

// Far beyond any real registration; a worker sending more is not believed.
inline constexpr size_t MaxReportBytes = 64u << 20;

// How far the worker got: the last stage announced tells what the plugin was doing when the
// worker ended without a final message.
enum class Stage : uint32_t { None = 0, Loading = 1, StartingUp = 2, ReadingRecords = 3, Sweeping = 4 };

// Each message: its kind, the length of its payload, the payload. A final message ends the report.
enum class MessageKind : uint32_t {
    StageReached = 1,  // a StageMessage
    Registration = 2,  // final: the Registration
    Refusal = 3,       // final: a RefusalMessage
    RecordFaults = 4,  // final: a RecordFaultsMessage
    ThreadEnded = 5,   // final, no payload: the thread running the plugin ended without coming back
    HiddenFault = 6,   // final: a HiddenFaultMessage
};

// The stage reached; for StartingUp also where the module was mapped and its image size.
struct StageMessage {
    uint32_t stage = 0, moduleBase = 0, moduleSize = 0;
};

// The plugin was not inspected: the exit code the inspector should use, the Windows error behind
// a refused load, and one line why.
struct RefusalMessage {
    uint32_t exitCode = 0, windowsError = 0;
    std::string why;
};

// The records point where they must not; one text per fault.
struct RecordFaultsMessage {
    std::vector<std::string> faults;
};

// An exception raised after the plugin hid the debugger: its code, address and first details.
struct HiddenFaultMessage {
    uint32_t code = 0, address = 0;
    std::vector<uint32_t> details;  // at most MaxDetails
    static constexpr size_t MaxDetails = 2;
};

// Each message in its byte form, ready for the pipe.
std::string message(const StageMessage &m);
std::string message(const Registration &r);
std::string message(const RefusalMessage &m);
std::string message(const RecordFaultsMessage &m);
std::string message(const HiddenFaultMessage &m);
std::string threadEndedMessage();

// Everything the worker sent, as the inspector read it.
struct WorkerReport {
    Stage stage = Stage::None;
    uint32_t moduleBase = 0, moduleSize = 0;  // known once start-up was reached
    bool final = false;                       // a final message arrived whole
    MessageKind finalKind = MessageKind::StageReached;
    Registration registration;
    RefusalMessage refusal;
    std::vector<std::string> faults;
    EXCEPTION_RECORD hiddenFault{};
    bool garbled = false;         // bytes that are not messages, before any final one
    bool moreAfterFinal = false;  // anything at all after the final message
};

// Reads messages up to the first final one, and notes whether anything follows it. A message cut
// off at the end is no message (the worker ended while sending it); bytes that cannot be a message
// make the report garbled.
WorkerReport readWorkerMessages(const std::string &bytes);

}  // namespace inspect
