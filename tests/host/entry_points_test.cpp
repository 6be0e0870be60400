// Entry points a plugin declares itself (VRK_HOST_ENTRY_POINT), seen through a plugin that declares
// five of them and a test host that provides or withholds each.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testhost/plugin_host.h"

using namespace testhost;

namespace {

constexpr const char *Plugin = "HostEntryPlugin.dll";

// A host with every entry point of the plugin provided, each answering from its arguments.
class HostEntryPoints : public ::testing::Test {
  protected:
    void SetUp() override {
        host.provide<HostString(const char *, int32_t)>(
            "HostMakeText", [this](const char *text, int32_t n) { return host.newString(std::string(text, n)); });
        host.provide<int32_t()>("HostTicks", [] { return 1000; });
        host.provide<double(double, int32_t)>("HostScale", [](double x, int32_t n) { return x * n; });
        host.provide<int32_t(int32_t, int32_t, int32_t, int32_t, int32_t)>(
            "HostSum", [](int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) { return a - b + c - d + e * 100; });
        host.provide<void(int32_t)>("HostNotify", [this](int32_t n) { notified += n; });
        host.start();
    }
    PluginFunction global(const char *name) { return host.globalMethod(name).function; }

    PluginHost host{Plugin};
    int notified = 0;
};

TEST_F(HostEntryPoints, EachIsAskedForOnceOnFirstUseAndKeptForTheLibrarysLife) {
    EXPECT_EQ(host.resolver().requests("HostMakeText"), 0) << "nothing is asked for before the first call";
    PluginFunction ticks = global("Ticks");
    for (int i = 0; i < 3; ++i) call<HostString>(global("MakeText"), 3);
    host.start();
    EXPECT_EQ(call<int32_t>(ticks), 1000);
    EXPECT_EQ(call<int32_t>(ticks), 1000);
    EXPECT_EQ(host.resolver().requests("HostMakeText"), 1);
    EXPECT_EQ(host.resolver().requests("HostTicks"), 1);
    EXPECT_EQ(host.callsTo("HostMakeText").size(), 3u);
}

TEST_F(HostEntryPoints, EveryArgumentReachesTheHostInOrderAndTheResultComesBack) {
    HostString text = call<HostString>(global("MakeText"), 4);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text->buffer + 1, text->length), "shel");
    ASSERT_EQ(host.callsTo("HostMakeText").size(), 1u);
    EXPECT_EQ(host.callsTo("HostMakeText")[0].arguments.size(), 2u);
    EXPECT_EQ(host.callsTo("HostMakeText")[0].arguments[1], 4u);

    // The five arguments weighed apart, so that any two swapped or one lost shows.
    EXPECT_EQ(call<int32_t>(global("Sum"), 1, 2, 3, 4, 5), 1 - 2 + 3 - 4 + 500);
    EXPECT_EQ(host.callsTo("HostSum")[0].arguments, (std::vector<uint32_t>{1, 2, 3, 4, 5}));

    call(global("Notify"), 7);
    call(global("Notify"), 8);
    EXPECT_EQ(notified, 15);
}

// The wrapper passes a double as two words and reads a double result back from the x87 stack, as
// the C calling convention does; the caller removes the arguments, so a hundred calls leave the
// stack as it was (a callee that removed them would move it by twelve bytes a call).
TEST_F(HostEntryPoints, ADoubleTravelsAsTwoWordsAndTheCallerRemovesTheArguments) {
    double sum = 0;
    for (int i = 0; i < 100; ++i) sum += call<double>(global("Scaled"), 1.25, 2);
    EXPECT_DOUBLE_EQ(sum, 250.0);
    std::vector<uint32_t> words = host.callsTo("HostScale")[0].arguments;
    ASSERT_EQ(words.size(), 3u);
    double x;
    std::memcpy(&x, words.data(), sizeof x);
    EXPECT_EQ(x, 1.25);
    EXPECT_EQ(words[2], 2u);
}

// Calls by declaration (testhost/declared_call.h) through the same globals.
TEST_F(HostEntryPoints, AFittingCallPassesTheDeclaredWordsAndReadsTheDeclaredResult) {
    EXPECT_EQ(host.callGlobal<double>("Scaled", 1.25, 2), 2.5);
    ASSERT_EQ(host.callsTo("HostScale").size(), 1u);
    EXPECT_EQ(host.callsTo("HostScale")[0].arguments.size(), 3u) << "a Double is two words";
    HostString text = host.callGlobal<HostString>("MakeText", 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text->buffer + 1, text->length), "she");
    EXPECT_EQ(host.callGlobal<int32_t>("Ticks as Integer"), 1000);
    host.callGlobal("Scaled", 1.0, 1);  // a Double result read off the x87 stack and dropped
    EXPECT_EQ(host.callsTo("HostScale").size(), 2u);
    EXPECT_TRUE(host.problems().empty());
}

TEST_F(HostEntryPoints, AMismatchIsNotCalledAndIsThrownAndNotedWithBothTexts) {
    EXPECT_THROW(host.callGlobal<double>("Scaled", 1, 2), DeclarationMismatch);
    EXPECT_TRUE(host.callsTo("HostScale").empty()) << "the call is not made";
    ASSERT_EQ(host.problems().size(), 1u);
    EXPECT_EQ(host.problems()[0],
              "the call Scaled(integer, integer) as double does not match the declaration "
              "Scaled(x as Double, n as Integer) as Double: argument 1 (x) is integer where Double is declared");
    EXPECT_THROW(host.callGlobal<int32_t>("Scaled", 1.0, 2), DeclarationMismatch);
    EXPECT_THROW(host.callGlobal<HostString>("MakeText"), DeclarationMismatch);
    EXPECT_EQ(host.problems().size(), 3u);
}

// A String an entry point makes for the plugin is the plugin's until it hands it on: returned to
// the test, it is the test's; dropped, it is lost.
TEST_F(HostEntryPoints, AStringAnEntryMadeForThePluginIsLostWhenNoOneTakesIt) {
    HostString kept = host.callGlobal<HostString>("MakeText", 2);
    EXPECT_TRUE(host.unheldReferences().empty());
    host.callGlobal("MakeText", 3);  // the result dropped
    EXPECT_EQ(host.unheldReferences(),
              std::vector<std::string>{"the string \"she\" has 1 reference that no instance, slot or test holds "
                                       "(made by HostMakeText for the plugin): the plugin gives it back with "
                                       "REALUnlockString where it lets go of it"});
    EXPECT_EQ(host.references(kept), 1);
}

// While the host has no such entry the call is skipped and gives the result type's zero, or the
// value the line names; each call asks again, and the first call after the entry is granted finds it.
TEST(HostEntryPointsWithheld, ACallGivesZeroOrTheNamedValueAndTheNextCallAsksAgain) {
    PluginHost host(Plugin);
    host.provide<int32_t()>("HostTicks", [] { return 1000; });
    host.resolver().withholdAll();
    host.resolver().grant("RegisterPluginVersion");
    host.resolver().grant("PluginRegisterMethod");
    host.start();
    PluginFunction ticks = host.globalMethod("Ticks").function;
    EXPECT_EQ(call<HostString>(host.globalMethod("MakeText").function, 3), nullptr);
    EXPECT_EQ(call<double>(host.globalMethod("Scaled").function, 1.5, 2), 0.0);
    EXPECT_EQ(call<int32_t>(host.globalMethod("Sum").function, 1, 2, 3, 4, 5), 0);
    call(host.globalMethod("Notify").function, 1);
    EXPECT_EQ(call<int32_t>(ticks), -1);
    EXPECT_EQ(call<int32_t>(ticks), -1);
    EXPECT_EQ(host.resolver().requests("HostTicks"), 2);

    host.resolver().grant("HostTicks");
    EXPECT_EQ(call<int32_t>(ticks), 1000);
    host.resolver().withhold("HostTicks");
    EXPECT_EQ(call<int32_t>(ticks), 1000) << "the found address is kept";
    EXPECT_EQ(host.resolver().requests("HostTicks"), 3);
    EXPECT_EQ(host.callsOf(HostCall::Provided).size(), 2u);
}

}  // namespace
