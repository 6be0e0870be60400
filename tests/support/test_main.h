// The main function of every test program, and what it waits for before the program ends.
//
// A thread that is still starting when a program ends can make Wine crash the whole process on its
// way out, after every test has passed. GoogleTest starts such a thread itself: a watcher for the
// main thread, at the first per-thread record (a SCOPED_TRACE, say), and a short program can end
// before the watcher has run at all. So the program ends only once every thread in it is under
// way.
#pragma once

#include <windows.h>

#include <string>

namespace testsupport {

// The last line a test program prints, on standard output, once every test has passed and every
// check after them has held. A test counts as passed only when its output holds this line
// (vrk_add_plugin_test's PASS_REGULAR_EXPRESSION): a program that crashes or ends early, whatever
// exit status Wine then gives, has not printed it.
inline constexpr const char *EveryTestPassedLine = "test program: every test passed, every check held";

// Whether every thread of this process other than the caller has begun running its own code.
bool everyThreadIsUnderWay();

// Whether every host entry point the tests asked the plugin named like `notesFile` for is listed
// in that notes file, and every one listed was asked for; prints each that is not, the file named
// by projectPath(), and after tests that failed says that one listed and not asked for may follow
// from them.
bool entriesListed(const std::string &notesFile, bool testsFailed);

// A file's path as its project names it: absolute (under Wine, the path on the machine Wine runs
// on), whatever folder the test program runs in.
std::string projectPath(const std::string &given);

// Waits until every thread is under way, or `timeoutMs` has passed; tells whether they all are.
bool waitUntilEveryThreadIsUnderWay(DWORD timeoutMs);

}  // namespace testsupport
