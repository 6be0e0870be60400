// What the menu library registers, in order, and the fixed results of its menu, menu bar and
// extension methods.
#include <gtest/gtest.h>

#include <cstring>

#include "testhost/interface_text.h"
#include "testhost/plugin_host.h"
#include "testhost/sweep.h"
#include "tests/support/paths.h"

using namespace testhost;

namespace {

constexpr const char *Plugin = "VRKMenuPlugin.dll";

TEST(MenuInterface, StartUpRegistersExactlyTheExpectedRecordsInOrder) {
    PluginHost host(Plugin);
    ASSERT_TRUE(host.loaded()) << host.loadError();
    host.start();
    EXPECT_EQ(joinLines(describeInterface(host)), joinLines(testsupport::expectedInterface("VRKMenuPlugin.txt")));
    EXPECT_TRUE(host.problems().empty()) << joinLines(host.problems());
}

// Besides what the interface text shows, every other word of the five records is zero.
TEST(MenuInterface, RecordsHoldOnlyTheirNamedWords) {
    PluginHost host(Plugin);
    host.start();
    ASSERT_EQ(host.classes().size(), 5u);
    for (const RegisteredClass &rc : host.classes()) {
        const ClassDefinition &c = *rc.record;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rc.dataOffsetAsBuilt, 0u);
        ClassDefinition expected{};
        expected.version = 6;
        expected.name = c.name;
        expected.dataSize = c.dataSize;
        expected.dataOffset = c.dataOffset;
        expected.constructor = c.constructor;
        expected.destructor = c.destructor;
        expected.properties = c.properties;
        expected.propertyCount = c.propertyCount;
        expected.methods = c.methods;
        expected.methodCount = c.methodCount;
        EXPECT_EQ(0, std::memcmp(&c, &expected, sizeof expected)) << "a word that should be 0 is set";
        for (uint32_t i = 0; i < c.propertyCount; ++i) {
            const PropertyDefinition &p = c.properties[i];
            PropertyDefinition bare{};
            bare.name = p.name;
            bare.type = p.type;
            bare.getter = p.getter;
            bare.setter = p.setter;
            bare.param = p.param;
            EXPECT_EQ(0, std::memcmp(&p, &bare, sizeof bare)) << "property " << i + 1;
        }
    }
}

TEST(MenuInterface, StartUpAsksOnlyForItsOwnEntriesAndCloseForREALUnlockString) {
    PluginHost host(Plugin);
    host.start();
    EXPECT_EQ(host.resolver().requestLog(),
              (std::vector<std::string>{"RegisterPluginVersion", "PluginRegisterClass", "PluginRegisterClassExtension"}));
    HostObject alert = host.newInstance("StandardAlertVRK");
    const PropertyDefinition &error = host.classNamed("StandardAlertVRK").properties[1];
    host.writeSlot(alert, host.classNamed("StandardAlertVRK"), error,
                   static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host.newString("e"))));
    host.destroyInstance(alert);
    EXPECT_EQ(host.resolver().requestLog().back(), "REALUnlockString");
    EXPECT_EQ(host.resolver().requestLog().size(), 4u);
    EXPECT_TRUE(host.problems().empty()) << joinLines(host.problems());
}

TEST(MenuInterface, FixedMethodsGiveTheirResultsAndChangeNothing) {
    PluginHost host(Plugin);
    host.start();
    auto expected = testsupport::expectedInterface("VRKMenuPlugin.txt");
    auto described = describeInterface(host);
    ASSERT_EQ(joinLines(described), joinLines(expected));
    auto findings = sweepFixedResults(host, described, expected);
    EXPECT_TRUE(findings.empty()) << joinLines(findings);
    // MenuVRK 31 readings and 23 assignments, MenuBarVRK 18 and 15, "PopupMenu" 1, "application" 2.
    EXPECT_EQ(sweptFunctionCount(), 90);
}

}  // namespace
