// The one judgement of a plugin against its notes file, which the interface tests,
// a new project's test and plugin-inspect --notes all show in the same words:
//   - every line where the file and the registration differ (notes_file.h);
//   - each type name the declarations use that the plugin does not define and no `uses` line
//     accounts for (record_check.h);
//   - when the lines agree, the fixed-result sweep (sweep.h), each finding with the file, the line
//     and what its note says;
//   - each host entry point asked for, at start-up or in the sweep, that no `entry` line lists.
// At the end of a plugin's test program, entryPointsOfTheProgram() holds the entry lines against
// every entry point any of its tests asked for.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "testhost/notes_file.h"
#include "testhost/plugin_host.h"

namespace testhost {

struct NotesJudgement {
    std::vector<std::string> differences;  // the record lines that differ; then nothing else is judged
    std::vector<std::string> findings;     // types, the sweep's findings, entry points not listed
    int functionsCalled = 0;               // by the sweep
    std::vector<std::string> lines() const;
};

NotesJudgement judgeAgainstNotes(PluginHost &host, const NotesFile &notes);

// A finding of the sweep ("line 45 method 11 ...: gave integer -5") as "<file>:45: method 11 ...:
// the plugin gave integer -5; the note says "returns 4"".
std::string locatedSweepFinding(const std::string &finding, const NotesFile &notes);

// Each type name the registration's declarations use that the plugin does not define and no uses
// line names (compared as class names), at the notes line of the record that first names it:
// `<file>:18: "Strng" (first named in ...) is named but not defined here: did you mean "String"?
// If another plugin defines it, a line uses "Strng" from THAT_PLUGIN says so`. The registration's
// lines are the file's record lines, in order (the lines agree).
std::vector<std::string> typesNotAccountedFor(const Registration &registration, const NotesFile &notes);

// Every entry point asked for that no entry line lists, and every one listed that none of the
// program's tests asked for; after tests that failed, each of those says it may follow from them.
std::vector<std::string> entryPointsOfTheProgram(const NotesFile &notes, const std::set<std::string> &asked,
                                                 bool testsFailed = false);

}  // namespace testhost
