// The worker: plugin-inspect started again in its worker mode, by plugin-inspect itself. It loads
// the plugin, runs DllMain and REALPluginMain against the test host, and sends what happened over
// a pipe as a series of messages; it prints nothing. Whatever the plugin does to this process
// (ends it, faults, hangs, closes its handles) cannot reach the inspector's own output.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/plugin-inspect/registration.h"

namespace inspect {

// The first argument that selects the worker mode; then the pipe handle (hexadecimal) and the
// plugin's full path.
inline constexpr const wchar_t *WorkerModeArgument = L"--worker-for-plugin-inspect";

// How far the worker got: the last stage announced tells what the plugin was doing when the
// worker ended without a final message.
enum class Stage : uint32_t { None = 0, Loading = 1, StartingUp = 2, ReadingRecords = 3 };

// Each message: kind, length of the payload, payload. A final message ends the worker's report.
enum class MessageKind : uint32_t {
    StageReached = 1,  // stage; for StartingUp also the module's base address and image size
    Registration = 2,  // final: the registration (encode())
    Refusal = 3,       // final: the exit code the inspector should use, the Windows error, one line why
    RecordFaults = 4,  // final: the records point where they must not; one text per fault
    ThreadEnded = 5,   // final: the thread running the plugin ended without coming back
    HiddenFault = 6,   // final: an exception raised after the plugin hid the debugger (code, address, details)
};

// Everything the worker sent, as the inspector read it.
struct WorkerReport {
    Stage stage = Stage::None;
    uint32_t moduleBase = 0, moduleSize = 0;  // known once start-up was reached
    bool final = false;                       // a final message arrived whole
    MessageKind finalKind = MessageKind::StageReached;
    Registration registration;
    uint32_t refusalCode = 0;
    uint32_t refusalError = 0;                // the Windows error behind a refused load
    std::string refusal;
    std::vector<std::string> faults;
    EXCEPTION_RECORD hiddenFault{};
    bool garbled = false;                     // bytes that are not messages
};
WorkerReport readWorkerMessages(const std::string &bytes);

// Runs the worker mode; never returns.
[[noreturn]] void runWorker(HANDLE pipe, const std::wstring &pluginPath);

}  // namespace inspect
