// The consistency checks on made-up registrations: superclass chains with and without loops, and
// names compared as the language compares them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testhost/record_check.h"

namespace {

using testhost::CheckedClass;
using testhost::CheckedRegistration;

// A class named `name` whose superclass is `superclass` (none when empty).
CheckedClass cls(const std::string &name, const std::string &superclass = "") {
    CheckedClass c;
    c.name = name;
    c.superclass = superclass;
    c.hasSuperclass = !superclass.empty();
    return c;
}

CheckedClass extension(const std::string &hostClass) {
    CheckedClass c = cls(hostClass);
    c.extension = true;
    return c;
}

TEST(RecordCheck, SuperclassChainsAndLoops) {
    const struct {
        const char *what;
        std::vector<CheckedClass> classes;
        std::vector<std::string> findings;
    } cases[] = {
        {"a chain to a host class", {cls("A", "B"), cls("B", "window"), cls("C", "a")}, {}},
        {"a class extended is a host class", {extension("Timer"), cls("A", "timer")}, {}},
        {"a class its own superclass", {cls("A", "a")}, {"the superclasses of \"A\" form a loop: A -> A"}},
        // Found from "X" first, named in the order of each loop's first class.
        {"two loops, and a chain into one",
         {cls("X", "P"), cls("B", "C"), cls("C", "B"), cls("P", "Q"), cls("Q", "P")},
         {"the superclasses of \"B\" form a loop: B -> C -> B", "the superclasses of \"P\" form a loop: P -> Q -> P"}},
        {"a loop named from its first class",
         {cls("Z", "Y"), cls("Y", "X"), cls("X", "Z")},
         {"the superclasses of \"Z\" form a loop: Z -> Y -> X -> Z"}},
        {"a name nobody has",
         {cls("A", "Missing")},
         {"class \"A\" has the superclass \"Missing\", which is neither registered by the plugin nor a host class"}},
        {"a class registered twice, whatever the case",
         {cls("Twice"), cls("TWICE")},
         {"class \"Twice\" is registered twice"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CheckedRegistration r;
        r.versions = {6};
        r.classes = c.classes;
        EXPECT_EQ(testhost::inconsistentRecords(r), c.findings);
    }
}

}  // namespace
