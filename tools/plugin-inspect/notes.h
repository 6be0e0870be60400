// Notes: what each registered function does on Windows, from an expected-interface file (see
// testhost/interface_text.h), added to a registration's records for the report. The file's lines
// must be the registered interface, line for line; each note belongs to the record on its line.
#pragma once

#include <string>
#include <vector>

#include "testhost/interface_text.h"
#include "tools/plugin-inspect/registration.h"

namespace inspect {

struct Notes {
    std::string fileName;  // as given, for messages
    std::vector<testhost::ExpectedLine> lines;
};

// False, with `error` saying why, when the file cannot be read.
bool readNotes(const std::wstring &path, Notes &notes, std::string &error);

// Sets each record's note; false, with `error` saying where, when the lines do not match.
bool attachNotes(const Notes &notes, Registration &r, std::string &error);

}  // namespace inspect
