// The test programs' main function waits, before the program ends, until every thread is under way.
#include <gtest/gtest.h>

#include "tests/support/test_main.h"

namespace {

DWORD WINAPI returnAtOnce(void *) { return 0; }

TEST(TestPrograms, SeeWhetherEveryThreadIsUnderWay) {
    // GoogleTest's own watcher thread, started by this trace, is one of the threads waited for.
    SCOPED_TRACE("a per-thread record");
    EXPECT_TRUE(testsupport::waitUntilEveryThreadIsUnderWay(10000));

    HANDLE thread = CreateThread(nullptr, 0, returnAtOnce, nullptr, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_FALSE(testsupport::everyThreadIsUnderWay()) << "a suspended thread has not begun";
    EXPECT_FALSE(testsupport::waitUntilEveryThreadIsUnderWay(20));
    ResumeThread(thread);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_TRUE(testsupport::waitUntilEveryThreadIsUnderWay(10000));
}

// The notes file of the entry check is named by its path, not by the way from the folder the
// program runs in.
TEST(TestPrograms, NameAFileByItsPath) {
    const std::string fixtures = VRK_FIXTURE_DIR;
    EXPECT_EQ(testsupport::projectPath(fixtures + "/../fixtures/MisbehavingPlugin.txt"),
              fixtures + "/MisbehavingPlugin.txt");
    // The way the kit's CMake names it: from the folder the program runs in, up and down again.
    const std::string here = testsupport::projectPath(".");
    const std::string folder = here.substr(here.find_last_of('/') + 1);
    ASSERT_EQ(here.front(), '/');
    EXPECT_EQ(testsupport::projectPath("../" + folder), here);
}

}  // namespace
