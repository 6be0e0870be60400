// The consistency checks on made-up registrations: superclass chains with and without loops, and
// names compared as the language compares them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testhost/record_check.h"

namespace {

using testhost::Registration;
using CheckedClass = Registration::Class;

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
        {"a chain to a host class", {cls("B", "window"), cls("A", "B"), cls("C", "a")}, {}},
        {"a class before its superclass",
         {cls("A", "B"), cls("B")},
         {"class \"A\" is handed over before its superclass \"B\", which the host then does not know yet"}},
        {"a class extended is a host class", {extension("Timer"), cls("A", "timer")}, {}},
        {"a class its own superclass", {cls("A", "a")}, {"the superclasses of \"A\" form a loop: A -> A"}},
        // Found from "X" first, named in the order of each loop's first class.
        {"two loops, and a chain into one",
         {cls("X", "P"), cls("B", "C"), cls("C", "B"), cls("P", "Q"), cls("Q", "P")},
         {"class \"X\" is handed over before its superclass \"P\", which the host then does not know yet",
          "class \"B\" is handed over before its superclass \"C\", which the host then does not know yet",
          "class \"P\" is handed over before its superclass \"Q\", which the host then does not know yet",
          "the superclasses of \"B\" form a loop: B -> C -> B",
          "the superclasses of \"P\" form a loop: P -> Q -> P"}},
        {"a loop named from its first class",
         {cls("Z", "Y"), cls("Y", "X"), cls("X", "Z")},
         {"class \"Z\" is handed over before its superclass \"Y\", which the host then does not know yet",
          "class \"Y\" is handed over before its superclass \"X\", which the host then does not know yet",
          "the superclasses of \"Z\" form a loop: Z -> Y -> X -> Z"}},
        {"a name nobody has",
         {cls("A", "Missing")},
         {"class \"A\" has the superclass \"Missing\", which is neither registered by the plugin nor a host class"}},
        {"a class registered twice, whatever the case",
         {cls("Twice"), cls("TWICE")},
         {"class \"Twice\" is registered twice"}},
        {"A to Z alike in any case", {cls("Zed"), cls("ZED")}, {"class \"Zed\" is registered twice"}},
        {"the Z itself in the other case", {cls("Zed"), cls("zed")}, {"class \"Zed\" is registered twice"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Registration r;
        r.versions = {6};
        r.classes = c.classes;
        EXPECT_EQ(testhost::inconsistentRecords(r), c.findings);
    }
}

// Type names the plugin does not define are listed once each, where first named, with the name
// they most likely mean; a declaration that cannot be read is a finding that says where it breaks.
TEST(RecordCheck, TypeNamesAndDeclarations) {
    Registration r;
    r.versions = {6};
    CheckedClass c = cls("CounterVRK");
    for (auto [name, type] : {std::pair{"Count", "Integer"}, std::pair{"Label", "CFStringVRK"}}) {
        c.properties.emplace_back();
        c.properties.back().name = name;
        c.properties.back().type = type;
    }
    for (const char *d : {"Add(n as integr) as INTEGER",
                          "Copy as counterVRK",
                          "Owner(w as Window) as CFStringVRK",
                          "Add(n integer as integer"})
        c.methods.emplace_back().declaration = d;
    r.classes = {c};
    r.globals.emplace_back().declaration = "Hum(x as Colour)";
    std::vector<std::string> undefined;
    for (const testhost::UndefinedType &u : testhost::undefinedTypes(r))
        undefined.push_back(testhost::describeUndefinedType(u));
    EXPECT_EQ(undefined,
              (std::vector<std::string>{
                  "\"CFStringVRK\" (first named in class \"CounterVRK\" property 2) is named but not defined here",
                  "\"integr\" (first named in class \"CounterVRK\" method 1) is named but not defined here: did you "
                  "mean \"Integer\"?",
                  "\"Colour\" (first named in global method 1) is named but not defined here"}));
    EXPECT_EQ(
        testhost::inconsistentRecords(r),
        (std::vector<std::string>{"class \"CounterVRK\" method 4 declaration \"Add(n integer as integer\" does "
                                  "not read as one, at character 4: the parameter list opened here is not closed"}));
}

}  // namespace
