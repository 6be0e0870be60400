// The test host's own services: records found by name, a miss reported, entry points given by
// name, and the one active host.
#include <gtest/gtest.h>

#include <functional>
#include <source_location>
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

// A reference no one holds is named with its text escaped, the slot and instance it was last held
// in, where it came from and how the plugin gives it back; it is found at the step of the test
// after which no one held it. Without REALUnlockString the destructor (and "Close") clears the
// slot without giving the string back; the faulty build gives it back without clearing its slot,
// and then, without the entry, it stays in the data the instance leaves behind.
TEST(ReferencesLost, EachIsNamedWithItsSlotAndFoundAtTheStepThatLostIt) {
    struct Case {
        const char *what, *dll;
        // Loses the string the slot holds; gives the line of the step that loses it (0: none).
        std::function<int(PluginHost &, HostObject)> lose;
        std::string lost;
    };
    auto destroy = [](PluginHost &host, HostObject instance) {
        const int line = __LINE__ + 1;
        host.destroyInstance(instance);
        return line;
    };
    const std::string file = std::source_location::current().file_name();
    const std::string here = file.substr(file.find_last_of("/\\") + 1);
    const Case cases[] = {
        {"cleared by the destructor",
         Fixture,
         destroy,
         "; it was last held in MisbehavingVRK.Text of the MisbehavingVRK instance destroyed at " + here +
             ":@ (written to MisbehavingVRK.Text by the test): the plugin gives it back with REALUnlockString "
             "where it lets go of it"},
        {"cleared by a declared call",
         Fixture,
         [](PluginHost &host, HostObject instance) {
             const int line = __LINE__ + 1;
             host.callMethod("MisbehavingVRK", "Close", instance);
             return line;
         },
         "; it was last held in MisbehavingVRK.Text of a live MisbehavingVRK instance (written to "
         "MisbehavingVRK.Text by the test): the plugin gives it back with REALUnlockString where it lets go of it"},
        {"cleared by a call the test made itself, which is no step",
         Fixture,
         [](PluginHost &host, HostObject instance) {
             call(host.method("MisbehavingVRK", "Close").function, instance);
             return 0;
         },
         "; it was last held in MisbehavingVRK.Text of a live MisbehavingVRK instance (written to "
         "MisbehavingVRK.Text by the test): the plugin gives it back with REALUnlockString where it lets go of it"},
        {"left in the data",
         "misbehaving_string_released_twice.dll",
         destroy,
         "; it was left in MisbehavingVRK.Text of the MisbehavingVRK instance destroyed at " + here +
             ":@ (written to MisbehavingVRK.Text by the test): the destructor gives it back with "
             "REALUnlockString and clears the slot"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PluginHost host(c.dll);
        ASSERT_TRUE(host.loaded()) << host.loadError();
        host.start();
        host.resolver().withhold("REALUnlockString");
        HostObject instance = host.newInstance("MisbehavingVRK");
        host.writeSlot(instance,
                       host.classNamed("MisbehavingVRK"),
                       host.property("MisbehavingVRK", "Text"),
                       word(host.newString("milk\neggs \"fresh\"")));
        int line = c.lose(host, instance);
        std::string lost = c.lost;
        if (size_t at = lost.find('@'); at != std::string::npos) lost.replace(at, 1, std::to_string(line));
        const std::string expected =
            "the string \"milk\\x0Aeggs \\\"fresh\\\"\" has 1 reference that no instance, slot or test holds" + lost;
        EXPECT_EQ(host.unheldReferences(), std::vector<std::string>{expected});

        host.checkReferences();
        const int teardown = __LINE__ + 1;
        std::vector<StepProblem> found = host.problemsAtSteps();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].text, expected);
        EXPECT_EQ(found[0].file, std::source_location::current().file_name());
        EXPECT_EQ(found[0].line, line ? line : teardown) << "the step that lost it, or else the caller's line";
    }
}

// A test that expects a problem takes it, and the host has none left to report; each problem is
// found at the test's step that met it.
TEST(ExpectedProblems, ATestTakesTheProblemsItExpects) {
    PluginHost host(Fixture);
    host.start();
    HostObject instance = host.newInstance("MisbehavingVRK");
    const int refused = __LINE__ + 1;
    EXPECT_THROW(host.callMethod("MisbehavingVRK", "Close", instance, 7), DeclarationMismatch);
    const int missed = __LINE__ + 1;
    EXPECT_THROW(host.callGlobal("Greet"), LookupError);

    std::vector<StepProblem> found = host.problemsAtSteps();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].line, refused);
    EXPECT_EQ(found[1].line, missed);
    EXPECT_EQ(host.takeProblems(),
              (std::vector<std::string>{
                  "the call Close(integer) does not match the declaration Close: 1 argument where 0 are declared",
                  "no global method Greet"}));
    EXPECT_TRUE(host.problems().empty());
    EXPECT_TRUE(host.problemsAtSteps().empty());

    // A problem after the take is noted as before.
    host.destroyInstance(instance);
    host.destroyInstance(instance);
    EXPECT_EQ(host.takeProblems(), std::vector<std::string>{"destroyInstance of something that is not an instance"});
}

}  // namespace
