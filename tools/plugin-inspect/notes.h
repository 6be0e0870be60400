// Notes: what each registered function does on Windows, from a notes file (see
// testhost/notes_file.h), added to a registration's records for the report, once the worker
// found the file's lines to be the registered interface, line for line; each note belongs to the
// record on its line.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "testhost/notes_file.h"
#include "tools/plugin-inspect/model_names.h"

namespace inspect {

struct Notes {
    std::string fileName;         // as given, for messages
    testhost::NotesFile content;  // its file named as given
};

// False, with `error` saying why, when the file cannot be read.
// A notes file is read whole: one larger than this is refused rather than read.
inline constexpr unsigned long long MaxNotesBytes = 16ull << 20;

bool readNotes(const std::wstring &path, Notes &notes, std::string &error);

// Sets each record's note, from the notes whose lines match the registration's.
void attachNotes(const Notes &notes, Registration &r);

// The plugins the notes' `uses "TYPE" from PLUGIN` lines name, inspected beside the plugin: each
// PLUGIN.dll in `folder` is inspected too (a worker of its own, the same time-out) and must
// register a class TYPE; a line whose plugin is not there is taken as it is. One line for each
// that does not hold.
std::vector<std::string> usesBeside(const Notes &notes, const std::wstring &folder, DWORD timeoutMs);

}  // namespace inspect
