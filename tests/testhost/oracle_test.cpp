// The test host's checks, shown to find each fault: one build of the misbehaving plugin per fault,
// and the finding each build must produce, from the fixed-result sweep or from the host's own
// reference counts. The build that keeps every rule produces none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testhost/notes_file.h"
#include "testhost/plugin_host.h"
#include "testhost/sweep.h"

using namespace testhost;

namespace {

// Where the finding must come from.
enum class Check { Sweep, References };

struct Misbehaviour {
    const char *dll;
    Check check;
    const char *record;   // the line of the notes file the finding names (sweep only)
    const char *finding;  // text the finding holds
};

const Misbehaviour misbehaviours[] = {
    {"misbehaving_boolean_two.dll", Check::Sweep, "\"IsReady as Boolean\"", "gave boolean byte 2"},
    {"misbehaving_non_nil.dll", Check::Sweep, "\"Parent as MisbehavingVRK\"", "gave reference"},
    {"misbehaving_writes_own_data.dll", Check::Sweep, "\"Touch\"", "changed the instance's plugin data"},
    {"misbehaving_writes_past_data.dll", Check::Sweep, "\"Stretch\"", "wrote outside the instance's plugin data"},
    {"misbehaving_calls_host.dll", Check::Sweep, "\"Ping\"", "called the host"},
    {"misbehaving_x87_stack.dll", Check::Sweep, "\"Measure as Integer\"", "left the x87 register stack unbalanced"},
    // Right with zero arguments, wrong with any other: the sweep's second pass finds it.
    {"misbehaving_echoes_argument.dll",
     Check::Sweep,
     "\"Measure(n as Integer) as Integer\"",
     "(called with a new MisbehavingVRK instance, -12345): gave integer -12345"},
    {"misbehaving_string_released_twice.dll",
     Check::References,
     "",
     "REALUnlockString released a string once too often"},
    {"misbehaving_object_released_too_often.dll",
     Check::References,
     "",
     "REALUnlockObject released an object once too often"},
    // Not a fault of the plugin's: a declaration longer than the sweep's argument words is a
    // finding, and the function is not called with too few.
    {"misbehaving_long_declaration.dll",
     Check::Sweep,
     "\"Ping(a as double,",
     "takes 19 argument words, more than the 16"},
};

std::vector<NotesLine> misbehavingNotes() {
    std::string error;
    auto lines = readNotesLines(std::string(VRK_FIXTURE_DIR) + "/MisbehavingPlugin.txt", error);
    EXPECT_EQ(error, "");
    return lines;
}

// Leaves the x87 unit as it was before a function that left values on its register stack.
class X87Reset {
  public:
    X87Reset() { __asm__ volatile("fnstcw %0" : "=m"(control_)); }
    ~X87Reset() { __asm__ volatile("fninit\n\tfldcw %0" : : "m"(control_)); }

  private:
    uint16_t control_ = 0;
};

// What the sweep finds. Every build registers the records of the notes file, but
// for the one declaration a build may change; the file's notes hold for every build.
std::vector<std::string> sweepFindings(PluginHost &host) {
    auto expected = misbehavingNotes();
    auto described = describeInterface(host);
    EXPECT_EQ(described.size(), expected.size()) << "every build registers the same records";
    int changed = 0;
    for (size_t i = 0; i < expected.size() && i < described.size(); ++i) {
        if (expected[i].text == described[i].text) continue;
        ++changed;
        expected[i].text = described[i].text;
    }
    EXPECT_LE(changed, 1) << "every build registers the same records";
    X87Reset x87;
    SweepResult sweep = sweepFixedResults(host, described, expected);
    EXPECT_EQ(sweep.functionsCalled, 6);
    return sweep.findings;
}

// What the host finds when an instance that holds a string and an object is closed, then freed:
// the closing gives both back, so the freeing has nothing left to give.
std::vector<std::string> referenceFindings(PluginHost &host) {
    HostObject instance = host.newInstance("MisbehavingVRK");
    ClassDefinition &cls = host.classNamed("MisbehavingVRK");
    HostString text = host.newString("held");
    HostObject owner = host.newObject();
    host.writeSlot(instance,
                   cls,
                   host.property("MisbehavingVRK", "Text"),
                   static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text)));
    host.writeSlot(instance,
                   cls,
                   host.property("MisbehavingVRK", "Owner"),
                   static_cast<uint32_t>(reinterpret_cast<uintptr_t>(owner)));
    call(host.method("MisbehavingVRK", "Close").function, instance);
    host.destroyInstance(instance);
    return host.problems();
}

TEST(Oracle, APluginThatKeepsEveryRuleProducesNoFinding) {
    PluginHost host("well_behaved.dll");
    ASSERT_TRUE(host.loaded()) << host.loadError();
    host.start();
    EXPECT_TRUE(sweepFindings(host).empty()) << joinLines(sweepFindings(host));
    EXPECT_TRUE(referenceFindings(host).empty()) << joinLines(host.problems());
}

// A function without parameters is called once, so a fault of it is one finding, which says what
// the call passed.
TEST(Oracle, AFunctionWithoutParametersIsFoundAtFaultOnceWithWhatItWasCalledWith) {
    PluginHost host("misbehaving_boolean_two.dll");
    ASSERT_TRUE(host.loaded()) << host.loadError();
    host.start();
    EXPECT_EQ(
        sweepFindings(host),
        std::vector<std::string>{"line 11   method 1 \"IsReady as Boolean\" function=own assign=none (called with a "
                                 "new MisbehavingVRK instance): gave boolean byte 2"});
}

TEST(Oracle, EachMisbehaviourProducesItsFinding) {
    for (const Misbehaviour &m : misbehaviours) {
        SCOPED_TRACE(m.dll);
        PluginHost host(m.dll);
        ASSERT_TRUE(host.loaded()) << host.loadError();
        host.start();
        std::vector<std::string> findings = m.check == Check::Sweep ? sweepFindings(host) : referenceFindings(host);
        ASSERT_FALSE(findings.empty()) << "no finding; expected one saying: " << m.finding;
        bool found = false;
        for (const std::string &f : findings) {
            found = found || f.find(m.finding) != std::string::npos;
            // Only the faulty function is found at fault.
            if (m.check == Check::Sweep) {
                EXPECT_NE(f.find(m.record), std::string::npos) << f;
            }
        }
        EXPECT_TRUE(found) << "expected a finding saying: " << m.finding << "\ngot:\n" << joinLines(findings);
    }
}

}  // namespace
