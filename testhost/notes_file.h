// The notes files that tests compare the registered interface with
// (described_interface.h): the same lines, plus '#' comment lines, blank lines, and after " -- " on
// a line what the record's functions do on Windows (behaviour.h); and entry and uses lines.
#pragma once

#include <string>
#include <vector>

#include "testhost/described_interface.h"

namespace testhost {

struct NotesLine {
    std::string text;  // the registration, compared with the described line
    std::string note;  // after " -- ": what the functions do on Windows; may be empty
    int lineNumber;    // in the file
};

// `entry "REALUnlockString" -- Close and the destructor`: a host entry point the plugin may ask for,
// at start-up or on first use, and where it does.
struct NotesEntry {
    std::string name, where;
    int lineNumber;
};

// `uses "OtherClass" from OtherPlugin`: a type name its declarations use that another plugin
// defines.
struct NotesUse {
    std::string type, plugin;
    int lineNumber;
};

// A whole notes file: the record lines, and the entry and uses lines, each kind in
// the file's order, wherever they stand.
struct NotesFile {
    std::string file;  // as named, for messages
    std::vector<NotesLine> lines;
    std::vector<NotesEntry> entries;
    std::vector<NotesUse> uses;
};

// Reads a notes file; `error` is set when it cannot be read, or when an entry or
// uses line is not in its form ("<file>:<line>: ...").
NotesFile readNotesFile(const std::string &path, std::string &error);
// Its record lines alone.
std::vector<NotesLine> readNotesLines(const std::string &path, std::string &error);
std::string joinLines(const std::vector<NotesLine> &lines);

// Every line where a notes file and what the plugin registered differ, each
// `<file>:<line>: the file says "..."; the plugin registered "..."` (or "no such line", or
// "nothing more"), `<file>:<line>: before this line, the plugin registered "..."`, or `<file>: the
// file ends; the plugin registered "..."`; empty when they agree. The two sides are aligned on the
// lines they share, so a line left out or added is named alone.
std::vector<std::string> interfaceDifferences(const std::string &file, const std::vector<NotesLine> &expected,
                                              const std::vector<DescribedLine> &described);

}  // namespace testhost
