// A test program that never gets to the end of its run, in one of two ways, chosen by the test's
// GoogleTest filter: ended from inside with exit status 0 (EndsEarly), or crashed by a page fault
// on a thread of its own, where GoogleTest catches nothing (Crashes). Neither prints the test
// programs' last line, so vrk_add_plugin_test counts each as failed (CTest's WILL_FAIL turns that
// into a pass) whatever exit status Wine gives it.
#include <gtest/gtest.h>
#include <windows.h>

namespace {

TEST(EndsEarly, WithExitStatusZero) { ExitProcess(0); }

DWORD WINAPI writeThroughNull(void *) {
    volatile int *nowhere = nullptr;
    *nowhere = 1;
    return 0;
}

TEST(Crashes, OnAThreadOfItsOwn) {
    HANDLE thread = CreateThread(nullptr, 0, writeThroughNull, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

}  // namespace
