// The binding every plugin carries, seen through the window library: the start sequence, lookups
// cached for life, null answers asked again, and a host that lacks entry points.
#include <gtest/gtest.h>

#include <cstring>

#include <windows.h>

#include "host/binding.h"
#include "testhost/described_interface.h"
#include "testhost/plugin_host.h"
#include "tests/support/real_window.h"
#include "tests/support/user32_recorder.h"

using namespace testhost;

namespace {

constexpr const char *Plugin = "VRKWindowPlugin.dll";
constexpr int HasMaximizeBox = 22;

TEST(HostBinding, StartAsksForTheVersionEntryFirstAndAnnouncesSixBeforeAnyRecord) {
    PluginHost host(Plugin);
    host.start();
    ASSERT_FALSE(host.resolver().requestLog().empty());
    EXPECT_EQ(host.resolver().requestLog()[0], "RegisterPluginVersion");
    ASSERT_FALSE(host.calls().empty());
    EXPECT_EQ(host.calls()[0].kind, HostCall::RegisterPluginVersion);
    EXPECT_EQ(host.calls()[0].arguments, std::vector<uint32_t>{6});
    EXPECT_EQ(host.callsOf(HostCall::RegisterPluginVersion).size(), 1u);
}

TEST(HostBinding, StartCompletesWhenTheResolverKnowsNoName) {
    PluginHost host(Plugin);
    host.resolver().withholdAll();
    host.start();
    EXPECT_TRUE(host.calls().empty());
    EXPECT_TRUE(host.classes().empty());
    EXPECT_TRUE(host.globalMethods().empty());
    // Asked for the version entry and for each registering entry at every call through its wrapper.
    EXPECT_EQ(host.resolver().requests("RegisterPluginVersion"), 1);
    EXPECT_EQ(host.resolver().requests("PluginRegisterClassExtension"), 1);
    EXPECT_EQ(host.resolver().requests("PluginRegisterMethod"), 5);
}

TEST(HostBinding, StartWithoutTheVersionEntryStillRegistersEverything) {
    PluginHost host(Plugin);
    host.resolver().withhold("RegisterPluginVersion");
    host.start();
    EXPECT_TRUE(host.callsOf(HostCall::RegisterPluginVersion).empty());
    EXPECT_EQ(host.callsOf(HostCall::PluginRegisterClassExtension).size(), 1u);
    EXPECT_EQ(host.callsOf(HostCall::PluginRegisterMethod).size(), 5u);
}

TEST(HostBinding, AFoundNameIsAskedForExactlyOnceInTheLibrarysLife) {
    PluginHost host(Plugin);
    host.start();
    testsupport::RealWindow window;
    HostObject w = host.newWindow(window.handle());
    for (int i = 0; i < 10; ++i) callBoolean(host.method("window", HasMaximizeBox).function, w);
    host.start();
    host.start();
    EXPECT_EQ(host.resolver().requests("PluginRegisterClassExtension"), 1);
    EXPECT_EQ(host.resolver().requests("PluginRegisterMethod"), 1);
    EXPECT_EQ(host.resolver().requests("REALGetWindowHandle"), 1);
    // The version entry is not cached: it is looked up at every start.
    EXPECT_EQ(host.resolver().requests("RegisterPluginVersion"), 3);
    EXPECT_EQ(host.callsOf(HostCall::REALGetWindowHandle).size(), 10u);
}

TEST(HostBinding, AnEntryGrantedLaterIsFoundByTheFirstCallAfterThatAndKept) {
    PluginHost host(Plugin);
    host.resolver().withhold("REALGetWindowHandle");
    host.start();
    testsupport::RealWindow window;
    window.setStyle(window.style() | WS_MAXIMIZEBOX);
    HostObject w = host.newWindow(window.handle());
    testsupport::User32Recorder user32(host.module());
    ASSERT_TRUE(user32.installed());

    // Without the entry the wrapper gives 0, and 0 goes to Windows, which rejects it.
    EXPECT_EQ(callBoolean(host.method("window", HasMaximizeBox).function, w), 0);
    EXPECT_EQ(callBoolean(host.method("window", HasMaximizeBox).function, w), 0);
    ASSERT_EQ(user32.calls().size(), 2u);
    EXPECT_EQ(user32.calls()[0].window, nullptr);
    EXPECT_EQ(host.resolver().requests("REALGetWindowHandle"), 2) << "a null answer is asked again";

    host.resolver().grant("REALGetWindowHandle");
    EXPECT_EQ(callBoolean(host.method("window", HasMaximizeBox).function, w), 1);
    EXPECT_EQ(user32.calls().back().window, window.handle());
    host.resolver().withhold("REALGetWindowHandle");
    EXPECT_EQ(callBoolean(host.method("window", HasMaximizeBox).function, w), 1) << "the found address is kept";
    EXPECT_EQ(host.resolver().requests("REALGetWindowHandle"), 3);
}

TEST(HostBinding, WithoutTheWindowEntryGettersReadFalseOrZeroAndSettersChangeNothing) {
    PluginHost host(Plugin);
    host.resolver().withhold("REALGetWindowHandle");
    host.start();
    testsupport::RealWindow window;
    window.setStyle(window.style() | WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_BORDER);
    DWORD style = window.style();
    HostObject w = host.newWindow(window.handle());
    testsupport::User32Recorder user32(host.module());
    for (int n = 22; n <= 26; ++n) {
        EXPECT_EQ(callBoolean(host.method("window", n).function, w), 0) << "method " << n;
        call(host.method("window", n).assignFunction, w, 1u);
    }
    EXPECT_EQ(call<int32_t>(host.method("window", 27).function, w), 0);
    call(host.method("window", 27).assignFunction, w, 0);
    EXPECT_EQ(window.style(), style);
    EXPECT_EQ(IsIconic(window.handle()), 0);
    EXPECT_EQ(IsZoomed(window.handle()), 0);
    ASSERT_FALSE(user32.calls().empty());
    for (const auto &c : user32.calls()) EXPECT_EQ(c.window, nullptr) << c.function << " got a real handle";
}

// With no REALGetWindowHandle the wrapper answers 0, and 0 is a handle like any other: each frame
// style setter still reads the style word of the null window and writes it back.
TEST(HostBinding, WithoutTheWindowEntryEachFrameStyleSetterStillReadsAndWritesTheStyleWord) {
    PluginHost host(Plugin);
    host.resolver().withhold("REALGetWindowHandle");
    host.start();
    HostObject w = host.newWindow(nullptr);
    testsupport::User32Recorder user32(host.module());
    ASSERT_TRUE(user32.installed());
    for (int n : {22, 23, 24}) {
        for (uint32_t value : {1u, 0u}) {
            SCOPED_TRACE(testing::Message() << "method " << n << " := " << value);
            user32.clear();
            call(host.method("window", n).assignFunction, w, value);
            ASSERT_EQ(user32.calls().size(), 2u);
            EXPECT_EQ(user32.calls()[0].function, "GetWindowLongA");
            EXPECT_EQ(user32.calls()[0].window, nullptr);
            EXPECT_EQ(user32.calls()[0].argument, GWL_STYLE);
            EXPECT_EQ(user32.calls()[1].function, "SetWindowLongA");
            EXPECT_EQ(user32.calls()[1].window, nullptr);
            EXPECT_EQ(user32.calls()[1].argument, GWL_STYLE);
        }
    }
}

TEST(HostBinding, ASecondStartHandsEveryRecordOverAgain) {
    PluginHost host(Plugin);
    host.start();
    std::string first = joinLines(describeInterface(host));
    host.clearCalls();
    host.start();
    EXPECT_EQ(joinLines(describeInterface(host)), first);
}

// A start through another resolver than the one before: from then on the plugin asks that one
// (for every name it has not kept) and never the earlier one again.
std::vector<std::string> secondResolverLog;

void *__cdecl secondResolver(const char *name) {
    secondResolverLog.push_back(name);
    return nullptr;
}

TEST(HostBinding, AStartWithAnotherResolverIsAskedInsteadOfTheEarlierOne) {
    PluginHost host(Plugin);
    host.resolver().withholdAll();
    host.start();  // every name answered null: the plugin keeps none
    host.resolver().clearLog();
    secondResolverLog.clear();
    auto main = reinterpret_cast<void (*)(HostResolver)>(
        reinterpret_cast<void *>(GetProcAddress(host.module(), "REALPluginMain")));
    ASSERT_NE(main, nullptr);
    main(&secondResolver);
    std::vector<std::string> expected = {"RegisterPluginVersion", "PluginRegisterClassExtension"};
    expected.insert(expected.end(), 5, "PluginRegisterMethod");
    EXPECT_EQ(secondResolverLog, expected);
    EXPECT_EQ(host.resolver().requestLog(), std::vector<std::string>{}) << "the earlier start's resolver was asked";
}

TEST(HostBinding, RecordsAreReadyBeforeAnyCodeRuns) {
    // The records are data laid down by the linker: before REALPluginMain has ever run, the
    // extension record found through a first start already holds every word, and a start with a
    // resolver that knows nothing changes none of them.
    PluginHost host(Plugin);
    host.start();
    const ClassDefinition &window = host.extension("window");
    ClassDefinition copy = window;
    host.resolver().withholdAll();
    host.start();
    EXPECT_EQ(0, std::memcmp(&copy, &window, sizeof copy));
    EXPECT_EQ(window.methodCount, 27u);
}

// A start with no resolver at all: the plugin must not call through the missing resolver. The
// call runs on a thread of its own, so that a fault ends that thread with its exception code
// instead of the whole test program.
DWORD faultingThread = 0;
DWORD faultCode = 0;

LONG CALLBACK endFaultingThread(EXCEPTION_POINTERS *info) {
    if (GetCurrentThreadId() != faultingThread) return EXCEPTION_CONTINUE_SEARCH;
    faultCode = info->ExceptionRecord->ExceptionCode;
    ExitThread(1);
}

DWORD WINAPI startWithoutResolver(void *main) {
    faultingThread = GetCurrentThreadId();
    reinterpret_cast<void (*)(HostResolver)>(main)(nullptr);
    return 0;
}

TEST(HostBinding, StartWithANullResolverCallsNothingAndReturns) {
    for (const char *plugin :
         {"VRKWindowPlugin.dll", "VRKMenuPlugin.dll", "VRKCFPlugin.dll", "VRKCarbonEventsPlugin.dll"}) {
        SCOPED_TRACE(plugin);
        HMODULE module = LoadLibraryA(plugin);
        ASSERT_NE(module, nullptr);
        void *main = reinterpret_cast<void *>(GetProcAddress(module, "REALPluginMain"));
        ASSERT_NE(main, nullptr);
        faultCode = 0;
        void *handler = AddVectoredExceptionHandler(1, endFaultingThread);
        HANDLE thread = CreateThread(nullptr, 0, startWithoutResolver, main, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0) << "the start did not return";
        DWORD exitCode = 0;
        GetExitCodeThread(thread, &exitCode);
        CloseHandle(thread);
        RemoveVectoredExceptionHandler(handler);
        EXPECT_EQ(exitCode, 0u) << "the start faulted with exception 0x" << std::hex << faultCode;
        FreeLibrary(module);
    }
}

}  // namespace
