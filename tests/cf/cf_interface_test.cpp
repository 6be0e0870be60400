// What the CF library registers, in what order, through which host entries; the fixed results of
// every getter, method and global; and which functions the records share.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "testhost/interface_text.h"
#include "testhost/plugin_host.h"
#include "testhost/sweep.h"
#include "tests/support/paths.h"

using namespace testhost;

namespace {

constexpr const char *Plugin = "VRKCFPlugin.dll";

class CFInterface : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.loaded()) << host.loadError();
        host.start();
        expected = testsupport::expectedInterface("VRKCFPlugin.txt");
        ASSERT_FALSE(expected.empty());
        described = describeInterface(host);
    }

    PluginHost host{Plugin};
    std::vector<ExpectedLine> expected;
    std::vector<DescribedLine> described;
};

TEST_F(CFInterface, StartUpRegistersExactlyTheExpectedRecordsInOrder) {
    EXPECT_EQ(joinLines(described), joinLines(expected));
    EXPECT_TRUE(host.problems().empty()) << joinLines(host.problems());
}

// The version, then 21 classes, then 71 globals, and nothing in between or after.
TEST_F(CFInterface, StartUpMakesTwentyOneClassCallsThenSeventyOneGlobalCalls) {
    const std::vector<HostCall> &calls = host.calls();
    ASSERT_EQ(calls.size(), 1u + 92u);
    EXPECT_EQ(calls[0].kind, HostCall::RegisterPluginVersion);
    for (size_t i = 1; i < calls.size(); ++i) {
        HostCall::Kind expectedKind = i <= 21 ? HostCall::RegisterClass : HostCall::RegisterMethod;
        EXPECT_EQ(calls[i].kind, expectedKind) << "call " << i << " is " << kindName(calls[i].kind);
    }
}

// Only the version entry and the two registering entries are ever asked for, also while every
// function of the library runs.
TEST_F(CFInterface, AsksTheHostForNoEntryButTheVersionAndTheTwoRegisteringOnes) {
    ASSERT_EQ(joinLines(described), joinLines(expected));
    sweepFixedResults(host, described, expected);
    const std::set<std::string> allowed = {"RegisterPluginVersion", "PluginRegisterClass", "PluginRegisterMethod"};
    ASSERT_FALSE(host.resolver().requestLog().empty());
    for (const std::string &name : host.resolver().requestLog())
        EXPECT_TRUE(allowed.count(name)) << "asked for " << name;
}

TEST_F(CFInterface, EveryGetterMethodAndGlobalGivesItsFixedResultAndChangesNothing) {
    ASSERT_EQ(joinLines(described), joinLines(expected));
    auto findings = sweepFixedResults(host, described, expected);
    EXPECT_TRUE(findings.empty()) << joinLines(findings);
    // 71 globals; 195 functions of the classes: 13 getters, 172 methods, and the 10 assignments of
    // CFStringVRK methods 1 to 10.
    EXPECT_EQ(sweptFunctionCount(), 266);
    EXPECT_TRUE(host.problems().empty()) << joinLines(host.problems());
}

// Every function word of a class record and its tables belongs to that class alone; globals use
// none of the classes' functions. Repeats within one class are the "same as" words of the
// interface file.
TEST_F(CFInterface, NoFunctionServesTwoClasses) {
    std::map<PluginFunction, std::set<std::string>> owners;
    auto note = [&](PluginFunction fn, const std::string &owner) {
        if (fn && !isStandardAccessor(fn)) owners[fn].insert(owner);
    };
    ASSERT_EQ(host.classes().size(), 21u);
    for (const RegisteredClass &rc : host.classes()) {
        const ClassDefinition &c = *rc.record;
        note(c.constructor, c.name);
        note(c.destructor, c.name);
        for (uint32_t i = 0; i < c.propertyCount; ++i) {
            note(c.properties[i].getter, c.name);
            note(c.properties[i].setter, c.name);
        }
        for (uint32_t i = 0; i < c.methodCount; ++i) {
            note(c.methods[i].function, c.name);
            note(c.methods[i].assignFunction, c.name);
        }
    }
    for (const MethodDefinition *m : host.globalMethods()) note(m->function, "global functions");
    for (const auto &[fn, names] : owners) {
        std::string list;
        for (const std::string &n : names) list += " " + n;
        EXPECT_EQ(names.size(), 1u) << "one function serves" << list;
    }
}

}  // namespace
