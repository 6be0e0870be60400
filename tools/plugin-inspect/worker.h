// The worker: plugin-inspect started again in its worker mode, by plugin-inspect itself. It loads
// the plugin, runs DllMain and REALPluginMain against the test host, and sends what happened over
// a pipe as a series of messages (protocol.h); it prints nothing. Whatever the plugin does to this
// process (ends it, faults, hangs, closes its handles) cannot reach the inspector's own output.
#pragma once

#include <windows.h>

#include <string>

namespace inspect {

// Runs the worker mode, on the pipe whose handle `pipe` gives in hexadecimal, with the exit code
// read from the pipe `exitCode` names, and never returns; false when either is not the handle of a
// pipe, or no exit code could be read.
// With a notes file (not empty), the worker judges the plugin against it as well, with the sweep.
bool runWorker(const std::wstring &pipe, const std::wstring &exitCode, const std::wstring &pluginPath,
               const std::wstring &notesPath);

}  // namespace inspect
