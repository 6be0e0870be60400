// The order of the CF library's registration calls. What each record holds is checked, with the
// other libraries, in tests/interface.
#include <gtest/gtest.h>

#include <vector>

#include "testhost/plugin_host.h"

using namespace testhost;

namespace {

// The version, then 21 classes, then 71 globals, and nothing in between or after.
TEST(CFInterface, StartUpMakesTwentyOneClassCallsThenSeventyOneGlobalCalls) {
    PluginHost host("VRKCFPlugin.dll");
    ASSERT_TRUE(host.loaded()) << host.loadError();
    host.start();
    const std::vector<HostCall> &calls = host.calls();
    ASSERT_EQ(calls.size(), 1u + 92u);
    EXPECT_EQ(calls[0].kind, HostCall::RegisterPluginVersion);
    for (size_t i = 1; i < calls.size(); ++i) {
        HostCall::Kind expectedKind = i <= 21 ? HostCall::PluginRegisterClass : HostCall::PluginRegisterMethod;
        EXPECT_EQ(calls[i].kind, expectedKind) << "call " << i << " is " << kindName(calls[i].kind);
    }
}

}  // namespace
