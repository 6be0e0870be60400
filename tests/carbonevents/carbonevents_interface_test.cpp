// The Carbon events library's start against a host without PluginRegisterClass. What it registers
// with a full host is checked, with the other libraries, in tests/interface.
#include <gtest/gtest.h>

#include "testhost/plugin_host.h"

using namespace testhost;

namespace {

constexpr const char *Plugin = "VRKCarbonEventsPlugin.dll";

TEST(CarbonEventsInterface, StartCompletesWithoutPluginRegisterClass) {
    PluginHost host(Plugin);
    ASSERT_TRUE(host.loaded()) << host.loadError();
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
