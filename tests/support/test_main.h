// The main function of every test program, and what it waits for before the program ends.
//
// A thread that is still starting when a program ends can make Wine crash the whole process on its
// way out, after every test has passed. GoogleTest starts such a thread itself: a watcher for the
// main thread, at the first per-thread record (a SCOPED_TRACE, say), and a short program can end
// before the watcher has run at all. So the program ends only once every thread in it is under
// way.
#pragma once

#include <windows.h>

namespace testsupport {

// Whether every thread of this process other than the caller has begun running its own code.
bool everyThreadIsUnderWay();

// Waits until every thread is under way, or `timeoutMs` has passed; tells whether they all are.
bool waitUntilEveryThreadIsUnderWay(DWORD timeoutMs);

}  // namespace testsupport
