// The @NAME@ plugin in the test host: what it registers, against its notes file; the sweep of
// its fixed-result functions; a call by declaration and a property read; a call its declaration
// refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testhost/notes_judgement.h"
#include "testhost/plugin_host.h"

namespace {

class @NAME@Plugin : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.loaded()) << host.loadError();
        host.start();
    }
    // Whatever the host found wrong, every reference that no instance, slot or test holds included,
    // each at the test's line where it was found. A test that expects a problem takes it first.
    void TearDown() override {
        host.checkReferences();
        for (const testhost::StepProblem &p : host.problemsAtSteps())
            ADD_FAILURE_AT(p.file.c_str(), p.line) << "host: " << p.text;
    }

    testhost::PluginHost host{"@PLUGIN@.dll"};
};

// Every record in order, as interface/@PLUGIN@.txt lists it, each type it names defined; then
// every function the file says gives a fixed result gives it, with zero and non-zero arguments,
// changes nothing and asks for no entry point the file does not list.
TEST_F(@NAME@Plugin, RegistersWhatItsNotesFileSays) {
    std::string error;
    testhost::NotesFile notes = testhost::readNotesFile(NOTES_FILE, error);
    ASSERT_EQ(error, "");
    testhost::NotesJudgement judged = testhost::judgeAgainstNotes(host, notes);
    for (const std::string &line : judged.lines()) ADD_FAILURE() << line;
    EXPECT_EQ(judged.functionsCalled, 1);
}

// "Increment" adds 1 to Count, which the host reads from the instance's slot.
TEST_F(@NAME@Plugin, IncrementAddsOneToCount) {
    const ClassDefinition &cls = host.classNamed("@CLASS@");
    const PropertyDefinition &count = host.property("@CLASS@", "Count");
    HostObject instance = host.newInstance("@CLASS@");
    EXPECT_EQ(host.readSlot(instance, cls, count), 0);

    // Called by its declaration: the values passed are checked against "Increment" first.
    host.callMethod("@CLASS@", "Increment", instance);
    host.callMethod("@CLASS@", "Increment", instance);

    EXPECT_EQ(host.readSlot(instance, cls, count), 2);
    EXPECT_TRUE(host.guardsIntact(instance));
    host.destroyInstance(instance);
}

// A call that does not fit "Increment"'s declaration is refused before it reaches the plugin; the
// host notes the refusal among its problems, which the test takes as the one it expects.
TEST_F(@NAME@Plugin, IncrementWithAnArgumentIsRefused) {
    const ClassDefinition &cls = host.classNamed("@CLASS@");
    HostObject instance = host.newInstance("@CLASS@");

    EXPECT_THROW(host.callMethod("@CLASS@", "Increment", instance, 5), testhost::DeclarationMismatch);
    EXPECT_EQ(host.takeProblems(),
              std::vector<std::string>{"the call Increment(integer) does not match the declaration Increment: "
                                       "1 argument where 0 are declared"});

    EXPECT_EQ(host.readSlot(instance, cls, host.property("@CLASS@", "Count")), 0) << "the plugin was not called";
    host.destroyInstance(instance);
}

}  // namespace
