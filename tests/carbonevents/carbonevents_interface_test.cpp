// What the Carbon events library registers, compared with the expected interface; the fixed
// results of the scrap's methods and of "CreateTypeStringWithOSType"; a host without
// PluginRegisterClass.
#include <gtest/gtest.h>

#include "testhost/interface_text.h"
#include "testhost/plugin_host.h"
#include "testhost/sweep.h"
#include "tests/support/paths.h"

using namespace testhost;

namespace {

constexpr const char *Plugin = "VRKCarbonEventsPlugin.dll";

TEST(CarbonEventsInterface, StartUpRegistersExactlyTheExpectedRecordsInOrder) {
    PluginHost host(Plugin);
    ASSERT_TRUE(host.loaded()) << host.loadError();
    host.start();
    EXPECT_EQ(joinLines(describeInterface(host)), joinLines(testsupport::expectedInterface("VRKCarbonEventsPlugin.txt")));
    EXPECT_TRUE(host.problems().empty()) << joinLines(host.problems());
    // The start asks for nothing but the version entry and the class registration, once.
    EXPECT_EQ(host.resolver().requestLog(), (std::vector<std::string>{"RegisterPluginVersion", "PluginRegisterClass"}));
}

TEST(CarbonEventsInterface, FixedMethodsGiveTheirResultsAndChangeNothing) {
    PluginHost host(Plugin);
    host.start();
    auto expected = testsupport::expectedInterface("VRKCarbonEventsPlugin.txt");
    auto described = describeInterface(host);
    ASSERT_EQ(joinLines(described), joinLines(expected));
    auto findings = sweepFixedResults(host, described, expected);
    EXPECT_TRUE(findings.empty()) << joinLines(findings);
    // The scrap's 14 methods and the application listener's "CreateTypeStringWithOSType".
    EXPECT_EQ(sweptFunctionCount(), 15);
}

TEST(CarbonEventsInterface, StartCompletesWithoutPluginRegisterClass) {
    PluginHost host(Plugin);
    host.resolver().withhold("PluginRegisterClass");
    host.start();
    EXPECT_TRUE(host.classes().empty());
    ASSERT_EQ(host.calls().size(), 1u);
    EXPECT_EQ(host.calls()[0].kind, HostCall::RegisterPluginVersion);
    // A null answer is not kept: each of the nine registrations asks again.
    EXPECT_EQ(host.resolver().requests("PluginRegisterClass"), 9);
    // Granted later, the entry is found by the next start and kept.
    host.resolver().grant("PluginRegisterClass");
    host.start();
    EXPECT_EQ(host.classes().size(), 9u);
    EXPECT_EQ(host.resolver().requests("PluginRegisterClass"), 10);
}

}  // namespace
