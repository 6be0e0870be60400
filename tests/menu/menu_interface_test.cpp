// The host entry the menu library asks for after its start: REALUnlockString, first needed when
// an alert that holds a string goes. What the library registers is checked, with the other
// libraries, in tests/interface.
#include <gtest/gtest.h>

#include "testhost/described_interface.h"
#include "testhost/plugin_host.h"

using namespace testhost;

namespace {

TEST(MenuInterface, DestroyingAnAlertThatHoldsAStringAsksForREALUnlockString) {
    PluginHost host("VRKMenuPlugin.dll");
    ASSERT_TRUE(host.loaded()) << host.loadError();
    host.start();
    ASSERT_EQ(host.resolver().requestLog().size(), 3u);
    HostObject alert = host.newInstance("StandardAlertVRK");
    host.writeSlot(alert,
                   host.classNamed("StandardAlertVRK"),
                   host.property("StandardAlertVRK", "Error"),
                   static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host.newString("e"))));
    host.destroyInstance(alert);
    EXPECT_EQ(host.resolver().requestLog().size(), 4u);
    EXPECT_EQ(host.resolver().requestLog().back(), "REALUnlockString");
    EXPECT_TRUE(host.problems().empty()) << joinLines(host.problems());
}

}  // namespace
