// The Greeter plugin in the test host: what it registers, against its notes file; the sweep of
// its fixed-result functions; a call and a property read; "Greet" with the host's log entry, which
// the test host does not play by itself and the test gives, and without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testhost/notes_judgement.h"
#include "testhost/plugin_host.h"

namespace {

class GreeterPlugin : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(host.loaded()) << host.loadError();
        host.start();
    }
    void TearDown() override {
        for (const std::string &problem : host.problems()) ADD_FAILURE() << "host: " << problem;
    }

    testhost::PluginHost host{"GreeterPlugin.dll"};
};

// Every record in order, as interface/GreeterPlugin.txt lists it, each type it names defined; then
// every function the file says gives a fixed result gives it, with zero and non-zero arguments,
// changes nothing and asks for no entry point the file does not list.
TEST_F(GreeterPlugin, RegistersWhatItsNotesFileSays) {
    std::string error;
    testhost::NotesFile notes = testhost::readNotesFile(NOTES_FILE, error);
    ASSERT_EQ(error, "");
    testhost::NotesJudgement judged = testhost::judgeAgainstNotes(host, notes);
    for (const std::string &line : judged.lines()) ADD_FAILURE() << line;
    EXPECT_EQ(judged.functionsCalled, 1);
}

// "Increment" adds 1 to Count, which the host reads from the instance's slot.
TEST_F(GreeterPlugin, IncrementAddsOneToCount) {
    const ClassDefinition &cls = host.classNamed("Greeter");
    const PropertyDefinition &count = host.property("Greeter", "Count");
    const MethodDefinition &increment = host.method("Greeter", "Increment");
    HostObject instance = host.newInstance("Greeter");
    EXPECT_EQ(host.readSlot(instance, cls, count), 0);

    testhost::call(increment.function, instance);
    testhost::call(increment.function, instance);

    EXPECT_EQ(host.readSlot(instance, cls, count), 2);
    EXPECT_TRUE(host.guardsIntact(instance));
    host.destroyInstance(instance);
}

TEST_F(GreeterPlugin, GreetWritesToTheLogEntryTheTestGives) {
    std::vector<std::string> log;
    host.provide<void(const char *)>("HostLogMessage", [&](const char *text) { log.push_back(text); });

    testhost::call(host.globalMethod("Greet").function, 2);

    EXPECT_EQ(log, (std::vector<std::string>{"hello from the greeter", "hello from the greeter"}));
    ASSERT_EQ(host.callsTo("HostLogMessage").size(), 2u);
    EXPECT_EQ(host.callsTo("HostLogMessage")[0].kind, testhost::HostCall::Provided);
}

// Without the entry, nothing is written and nothing faults; the entry is asked for again at the
// next greeting, so a host that gains it is heard from then on.
TEST_F(GreeterPlugin, GreetIsSilentUntilTheHostHasTheLogEntry) {
    testhost::call(host.globalMethod("Greet").function, 1);
    EXPECT_EQ(host.resolver().requests("HostLogMessage"), 1);

    std::vector<std::string> log;
    host.provide<void(const char *)>("HostLogMessage", [&](const char *text) { log.push_back(text); });
    testhost::call(host.globalMethod("Greet").function, 1);

    EXPECT_EQ(log, std::vector<std::string>{"hello from the greeter"});
    EXPECT_EQ(host.resolver().requests("HostLogMessage"), 2);
}

}  // namespace
