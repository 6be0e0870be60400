// The test host's own services: records found by name, a miss reported, entry points given by
// name, and the one active host.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "testhost/plugin_host.h"

using namespace testhost;

namespace {

constexpr const char *Fixture = "well_behaved.dll";

TEST(PluginHostLookups, FindRecordsByNameDeclarationOrNumber) {
    PluginHost host(Fixture);
    ASSERT_TRUE(host.loaded()) << host.loadError();
    host.start();
    ClassDefinition &cls = host.classNamed("MisbehavingVRK");
    EXPECT_EQ(&host.property("MisbehavingVRK", "Owner"), &cls.properties[1]);
    EXPECT_EQ(&host.method("MisbehavingVRK", "Measure"), &cls.methods[5]);
    EXPECT_EQ(&host.method("MisbehavingVRK", "Measure as Integer"), &cls.methods[5]);
    EXPECT_EQ(&host.method("MisbehavingVRK", 6), &cls.methods[5]);
    EXPECT_EQ(&host.method("MisbehavingVRK", 1), &cls.methods[0]);
    EXPECT_EQ(&host.method("MisbehavingVRK", static_cast<int>(cls.methodCount)), &cls.methods[cls.methodCount - 1]);
    EXPECT_TRUE(host.problems().empty());
}

// A miss throws, so the test stops there instead of working on a record that is not the plugin's,
// and is noted among the host's problems.
TEST(PluginHostLookups, AMissThrowsAndIsNoted) {
    PluginHost host(Fixture);
    host.start();
    struct Case {
        const char *what;
        std::function<void()> lookup;
        const char *problem;
    };
    const Case cases[] = {
        {"class", [&] { host.classNamed("NoSuchVRK"); }, "no class named NoSuchVRK was registered"},
        {"extension", [&] { host.extension("window"); }, "no extension of window was registered"},
        {"property", [&] { host.property("MisbehavingVRK", "Colour"); }, "MisbehavingVRK has no property Colour"},
        {"method",
         [&] { host.method("MisbehavingVRK", "Measure as Double"); },
         "MisbehavingVRK has no method Measure as Double"},
        {"method 0", [&] { host.method("MisbehavingVRK", 0); }, "MisbehavingVRK has no method 0"},
        {"method past the table", [&] { host.method("MisbehavingVRK", 99); }, "MisbehavingVRK has no method 99"},
        {"method of no class", [&] { host.method("NoSuchVRK", 1); }, "no extension of NoSuchVRK was registered"},
        {"instance", [&] { host.newInstance("NoSuchVRK"); }, "no class named NoSuchVRK was registered"},
        {"global", [&] { host.globalMethod("Greet"); }, "no global method Greet"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(c.lookup(), LookupError);
        ASSERT_FALSE(host.problems().empty());
        EXPECT_EQ(host.problems().back(), c.problem);
    }
}

TEST(PluginHostLookups, ANameThatSeveralMethodsDeclareNeedsTheWholeDeclaration) {
    PluginHost host("VRKCFPlugin.dll");
    host.start();
    EXPECT_THROW(host.method("CFStringVRK", "Compare"), LookupError);
    EXPECT_EQ(host.problems().back(), "CFStringVRK declares more than one method named Compare");
    EXPECT_EQ(&host.method("CFStringVRK", "Compare(other as CFStringVRK) as integer"),
              &host.classNamed("CFStringVRK").methods[10]);
}

// The classes whose data an instance holds, which the sweep compares before and after each call.
TEST(PluginHostInstances, AnInstanceHoldsTheDataOfItsClassAndItsAncestorsRootFirst) {
    PluginHost host("VRKCFPlugin.dll");
    host.start();
    HostObject string = host.newInstance("CFMutableStringVRK");
    EXPECT_EQ(
        host.lineage(string),
        (std::vector<ClassDefinition *>{
            &host.classNamed("CFObjectVRK"), &host.classNamed("CFStringVRK"), &host.classNamed("CFMutableStringVRK")}));
    EXPECT_TRUE(host.lineage(host.newObject()).empty()) << "a host object holds no plugin data";
    host.destroyInstance(string);
    EXPECT_TRUE(host.lineage(string).empty()) << "a destroyed instance holds none either";
    EXPECT_TRUE(host.problems().empty());
}

// A provided entry point answers in place of a built-in one too: the plugin's registration reaches
// the test's function, and the call is recorded with its argument words.
TEST(PluginHostEntries, AProvidedEntryPointIsRecordedAndReachesTheTestsFunction) {
    PluginHost host(Fixture);
    std::vector<const ClassDefinition *> taken;
    host.provide<void(const ClassDefinition *)>("PluginRegisterClass",
                                                [&](const ClassDefinition *c) { taken.push_back(c); });
    host.start();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_STREQ(taken[0]->name, "MisbehavingVRK");
    EXPECT_TRUE(host.classes().empty()) << "the built-in entry was not called";
    std::vector<HostCall> calls = host.callsTo("PluginRegisterClass");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, HostCall::Provided);
    EXPECT_EQ(calls[0].arguments, std::vector<uint32_t>{static_cast<uint32_t>(reinterpret_cast<uintptr_t>(taken[0]))});

    host.resolver().withholdAll();
    EXPECT_EQ(host.resolver().resolve("PluginRegisterClass"), nullptr);
}

TEST(PluginHostEntries, ProvidedEntriesOfOneSignatureStayApart) {
    PluginHost host(Fixture);
    host.provide<int32_t(int32_t, double)>("First", [](int32_t a, double b) { return a + static_cast<int32_t>(b); });
    host.provide<int32_t(int32_t, double)>("Second", [](int32_t a, double b) { return a * static_cast<int32_t>(b); });
    auto first = reinterpret_cast<int32_t (*)(int32_t, double)>(host.resolver().resolve("First"));
    auto second = reinterpret_cast<int32_t (*)(int32_t, double)>(host.resolver().resolve("Second"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first, second);
    EXPECT_EQ(first(3, 4.0), 7);
    EXPECT_EQ(second(3, 4.0), 12);
    // A double is two argument words.
    ASSERT_EQ(host.callsTo("Second").size(), 1u);
    EXPECT_EQ(host.callsTo("Second")[0].arguments.size(), 3u);
    EXPECT_EQ(host.resolver().resolve("Third"), nullptr);
}

// Only one host is active at a time: a second is reported, and when it goes the first is active
// again.
TEST(PluginHostEntries, ASecondHostIsReportedAndTheFirstIsActiveAgainWhenItGoes) {
    PluginHost first(Fixture);
    {
        PluginHost second(Fixture);
        ASSERT_EQ(second.problems().size(), 1u);
        EXPECT_EQ(second.problems()[0], "a second PluginHost was created while another is active");
    }
    first.start();
    EXPECT_EQ(first.classes().size(), 1u);
}

// The run of a large host (testhost_tests_high_addresses): once every address below 2 GB is
// taken, the plugin's image, its class records and everything the host hands out lie above.
TEST(HostMemory, OnceTheLowAddressesAreTakenEverythingAPluginIsGivenLiesAbove2Gb) {
    if (!lowAddressesTaken()) GTEST_SKIP() << "only in the run with --high-addresses";
    PluginHost host(Fixture);
    ASSERT_TRUE(host.loaded()) << host.loadError();
    host.start();
    ASSERT_EQ(host.classes().size(), 1u);
    const std::pair<const char *, const void *> addresses[] = {
        {"the plugin's image", host.module()},
        {"its class record", host.classes()[0].record},
        {"an instance", host.newInstance("MisbehavingVRK")},
        {"a host string record", host.newString("text")},
        {"a host object", host.newObject()},
    };
    for (const auto &[what, address] : addresses)
        EXPECT_GE(reinterpret_cast<uintptr_t>(address), TwoGigabytes) << what << " at " << address;
    EXPECT_TRUE(host.problems().empty()) << host.problems()[0];
}

// ---- References followed ------------------------------------------------------------------------

uint32_t word(const void *reference) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(reference)); }

// The fixture's class holds a string in "Text" and an object in "Owner"; its destructor gives both
// back and clears the slots.
class References : public ::testing::Test {
  protected:
    explicit References(const char *dll = Fixture) : host(dll) {}
    void SetUp() override {
        ASSERT_TRUE(host.loaded()) << host.loadError();
        host.start();
        instance = host.newInstance("MisbehavingVRK");
    }
    void write(const char *property, const void *value) {
        host.writeSlot(
            instance, host.classNamed("MisbehavingVRK"), host.property("MisbehavingVRK", property), word(value));
    }
    PluginHost host;
    HostObject instance = nullptr;
};

TEST_F(References, AWriteGivesTheSlotTheTestsReferenceAndGivesBackTheOneItHeld) {
    HostString first = host.newString("first"), second = host.newString("second");
    HostObject owner = host.newObject();
    write("Text", first);
    write("Owner", owner);
    EXPECT_EQ(host.references(first), 1);
    write("Text", second);
    EXPECT_EQ(host.references(first), 0) << "the slot's reference to the first string is given back";
    write("Text", second);
    EXPECT_EQ(host.references(second), 1) << "writing what the slot holds changes nothing";
    EXPECT_TRUE(host.unheldReferences().empty());
    host.destroyInstance(instance);
    EXPECT_EQ(host.references(second), 0);
    EXPECT_EQ(host.references(owner), 0);
    EXPECT_TRUE(host.unheldReferences().empty()) << host.unheldReferences()[0];
    EXPECT_TRUE(host.problems().empty()) << host.problems()[0];
}

TEST_F(References, WhatTheTestMadeAndKeptIsNoLoss) {
    host.newString("kept");
    host.newObject();
    EXPECT_TRUE(host.unheldReferences().empty());
}

// Without REALUnlockString the destructor clears the slot and the string is held by no one.
TEST_F(References, AReferenceNoOneHoldsIsNamedWithWhereItWasLastStored) {
    host.resolver().withhold("REALUnlockString");
    write("Text", host.newString("lost"));
    host.destroyInstance(instance);
    EXPECT_EQ(host.unheldReferences(),
              std::vector<std::string>{"the string \"lost\" has 1 reference that no instance, slot or test holds; "
                                       "last stored: written to MisbehavingVRK.Text by the test"});
    host.checkReferences();
    EXPECT_EQ(host.problems(), host.unheldReferences());
}

// The faulty build gives the string back without clearing its slot; without the entry to give it
// back, it stays in the data the instance leaves behind.
class ReferencesLeftInData : public References {
  protected:
    ReferencesLeftInData() : References("misbehaving_string_released_twice.dll") {}
};

TEST_F(ReferencesLeftInData, AReferenceLeftInADestroyedInstanceSaysWhere) {
    host.resolver().withhold("REALUnlockString");
    write("Text", host.newString("left"));
    host.destroyInstance(instance);
    EXPECT_EQ(host.unheldReferences(),
              std::vector<std::string>{"the string \"left\" has 1 reference that no instance, slot or test holds; "
                                       "last stored: left in the data of a MisbehavingVRK instance when it was "
                                       "destroyed, at byte 0 of MisbehavingVRK's data"});
}

}  // namespace
