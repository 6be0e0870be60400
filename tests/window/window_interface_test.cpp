// What the window library registers, and the fixed results of its 21 fixed methods and 5 globals.
#include <gtest/gtest.h>

#include <cstring>

#include "testhost/interface_text.h"
#include "testhost/plugin_host.h"
#include "testhost/sweep.h"
#include "tests/support/paths.h"

using namespace testhost;

namespace {

constexpr const char *Plugin = "VRKWindowPlugin.dll";

TEST(WindowInterface, StartUpRegistersExactlyTheExpectedRecordsInOrder) {
    PluginHost host(Plugin);
    ASSERT_TRUE(host.loaded()) << host.loadError();
    host.start();
    auto expected = testsupport::expectedInterface("VRKWindowPlugin.txt");
    EXPECT_EQ(joinLines(describeInterface(host)), joinLines(expected));
    EXPECT_TRUE(host.problems().empty()) << joinLines(host.problems());
}

// Comparing the raw bytes also covers fields that the test does not name: a stray value in one of
// them makes the record differ from the zeroed copy.
TEST(WindowInterface, ExtensionRecordHoldsOnlyNameAndMethods) {
    PluginHost host(Plugin);
    host.start();
    const ClassDefinition &window = host.extension("window");
    ClassDefinition expected{};
    expected.version = 6;
    // The two pointers are taken from the record itself and so match by construction; version 6
    // and the count of 27 are the values really tested.
    expected.name = window.name;
    expected.methods = window.methods;
    expected.methodCount = 27;
    EXPECT_EQ(0, std::memcmp(&window, &expected, sizeof expected)) << "a word besides version, name and methods is set";
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(host.globalMethods()[i]->assignFunction, nullptr) << "global " << i + 1;
}

TEST(WindowInterface, FixedMethodsAndGlobalsGiveTheirResultsAndChangeNothing) {
    PluginHost host(Plugin);
    host.start();
    auto expected = testsupport::expectedInterface("VRKWindowPlugin.txt");
    auto described = describeInterface(host);
    // The sweep works from both descriptions, so they must agree before its findings mean
    // anything.
    ASSERT_EQ(joinLines(described), joinLines(expected));
    auto findings = sweepFixedResults(host, described, expected);
    EXPECT_TRUE(findings.empty()) << joinLines(findings);
    // 21 readings, 17 do-nothing assignments, 5 globals.
    EXPECT_EQ(sweptFunctionCount(), 43);
}

}  // namespace
