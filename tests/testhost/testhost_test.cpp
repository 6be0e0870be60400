// The test host's own readers, on which the interface comparison and the sweep rely.
#include <gtest/gtest.h>

#include "testhost/declaration.h"
#include "testhost/interface_text.h"

using namespace testhost;

namespace {

TEST(Declarations, ReadNameParametersAndResult) {
    struct Case {
        const char *text;
        const char *name;
        std::vector<std::pair<std::string, ValueKind>> parameters;
        ValueKind result;
    };
    const Case cases[] = {
        {"Run", "Run", {}, ValueKind::None},
        {"CollapsableVRK as Boolean", "CollapsableVRK", {}, ValueKind::Boolean},
        {"WindowProxyIconFileVRK as folderitem", "WindowProxyIconFileVRK", {}, ValueKind::Object},
        {"SmoothResizeVRK(width as integer,height as integer)",
         "SmoothResizeVRK",
         {{"width", ValueKind::Integer}, {"height", ValueKind::Integer}},
         ValueKind::None},
        {"NewCFURLVRKStr(str as string, baseurl as CFURLVRK) as CFURLVRK",
         "NewCFURLVRKStr",
         {{"str", ValueKind::String}, {"baseurl", ValueKind::Object}},
         ValueKind::Object},
        {"Operator_Convert(v As String)", "Operator_Convert", {{"v", ValueKind::String}}, ValueKind::None},
        {"MouseMoved(x as single, y as single, d as double) as boolean",
         "MouseMoved",
         {{"x", ValueKind::Single}, {"y", ValueKind::Single}, {"d", ValueKind::Double}},
         ValueKind::Boolean},
        {"Compare() as integer", "Compare", {}, ValueKind::Integer},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Declaration d = parseDeclaration(c.text);
        ASSERT_TRUE(d.valid);
        EXPECT_EQ(d.name, c.name);
        ASSERT_EQ(d.parameters.size(), c.parameters.size());
        for (size_t i = 0; i < c.parameters.size(); ++i) {
            EXPECT_EQ(d.parameters[i].name, c.parameters[i].first);
            EXPECT_EQ(kindOfType(d.parameters[i].type), c.parameters[i].second);
        }
        EXPECT_EQ(kindOfType(d.result), c.result);
    }
}

// Where a declaration that cannot be read breaks, as every report says it.
TEST(Declarations, SayWhereTheyBreak) {
    const struct {
        const char *text, *breaks;
    } cases[] = {
        {"", "at character 1: the name is empty"},
        {"(n as integer)", "at character 1: the name is empty"},
        {"Two words", "at character 5: text where \" as \" and a result type or the end should be"},
        {"Add(n integer as integer", "at character 4: the parameter list opened here is not closed"},
        {"Open(x) as integer", "at character 7: parameter 1 \"x\" has no \" as \" and type"},
        {"Open(x as) as integer", "at character 10: parameter 1 \"x\" has no type"},
        {"Open(x as integer,) as integer", "at character 19: parameter 2 is empty"},
        {"Open(x as integer y as integer)",
         "at character 19: text after the type of parameter 1 where ',' or ')' should be"},
        {"Open(x as integer))", "at character 19: this ')' closes no parameter list"},
        {"Count as", "at character 9: the result has no type"},
        {"Count as integer now", "at character 18: text after the result type"},
        {"Count() () as integer", "at character 9: a second parameter list"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Declaration d = parseDeclaration(c.text);
        EXPECT_FALSE(d.valid);
        EXPECT_EQ(whereItBreaks(d), c.breaks);
    }
    // What the grammar leaves open reads cleanly: blanks around the parts, "As" and "AS".
    for (const char *fine : {"Size( w AS integer ,h as Integer )  as  Double", "Run()", "Name As String"})
        EXPECT_TRUE(parseDeclaration(fine).valid) << fine << ": " << whereItBreaks(parseDeclaration(fine));
}

TEST(Declarations, NearestNameOfAMisspelling) {
    std::vector<std::string> known(std::begin(KnownTypeNames), std::end(KnownTypeNames));
    known.push_back("CFStringVRK");
    EXPECT_EQ(nearestName("Integr", known), "Integer");
    EXPECT_EQ(nearestName("integr", known), "Integer");
    EXPECT_EQ(nearestName("CFStrngVRK", known), "CFStringVRK");
    EXPECT_EQ(nearestName("Hum", known), "");
    EXPECT_TRUE(isKnownTypeName("BOOLEAN"));
    EXPECT_TRUE(isKnownTypeName("folderitem"));
    EXPECT_FALSE(isKnownTypeName("Color"));
}

// Every line that differs, once each: a line left out or added in the middle is that line alone,
// not every line after it.
TEST(InterfaceDifferences, NameEachLineThatDiffersOnce) {
    auto file = [](std::vector<std::string> texts) {
        std::vector<ExpectedLine> out;
        for (size_t i = 0; i < texts.size(); ++i) out.push_back({texts[i], "", static_cast<int>(i + 10)});
        return out;
    };
    auto plugin = [](std::vector<std::string> texts) {
        std::vector<DescribedLine> out;
        for (const std::string &t : texts) out.push_back({t, {}});
        return out;
    };
    const std::vector<std::string> registered = {"version 6", "class A", "  method 1", "  method 2", "global 1"};
    const struct {
        const char *what;
        std::vector<std::string> fileSays;
        std::vector<std::string> differences;
    } cases[] = {
        {"the same lines", registered, {}},
        {"a line changed",
         {"version 6", "class A", "  method 1", "  method 9", "global 1"},
         {"f:13: the file says \"  method 9\"; the plugin registered \"  method 2\""}},
        {"a line left out",
         {"version 6", "class A", "  method 2", "global 1"},
         {"f:12: before this line, the plugin registered \"  method 1\""}},
        {"a line added",
         {"version 6", "class A", "  method 1", "  method 1b", "  method 2", "global 1"},
         {"f:13: the file says \"  method 1b\"; the plugin registered no such line"}},
        {"lines beyond the plugin's",
         {"version 6", "class A", "  method 1", "  method 2", "global 1", "global 2"},
         {"f:15: the file says \"global 2\"; the plugin registered nothing more"}},
        {"the file ends early",
         {"version 6", "class A", "  method 1"},
         {"f: the file ends; the plugin registered \"  method 2\"",
          "f: the file ends; the plugin registered \"global 1\""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(interfaceDifferences("f", file(c.fileSays), plugin(registered)), c.differences);
    }
}

TEST(Behaviours, ReadTheNotesOfExpectedInterfaceFiles) {
    struct Case {
        const char *note;
        Behaviour::Reading reading;
        int32_t integer;
        bool assignmentDoesNothing;
    };
    // The integer is expected to be 0 except for ReturnsInteger: "returns -2" gives -2, while
    // "returns 0.0" is a reading of its own. The part after the semicolon sets the flag and leaves
    // the reading at ReturnsNil.
    const Case cases[] = {
        {"returns false", Behaviour::ReturnsFalse, 0, false},
        {"returns true", Behaviour::ReturnsTrue, 0, false},
        {"returns nil; assignment does nothing", Behaviour::ReturnsNil, 0, true},
        {"returns 0.0", Behaviour::ReturnsZeroPoint, 0, false},
        {"returns -2", Behaviour::ReturnsInteger, -2, false},
        {"returns 12", Behaviour::ReturnsInteger, 12, false},
        {"does nothing", Behaviour::DoesNothing, 0, false},
        {"acts: shows a message box", Behaviour::Acts, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.note);
        std::string error;
        Behaviour b = parseBehaviour(c.note, error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(b.reading, c.reading);
        EXPECT_EQ(b.integer, c.integer);
        EXPECT_EQ(b.assignmentDoesNothing, c.assignmentDoesNothing);
    }
    // A failure shows in the error text, so the returned value is ignored. "returns 1x" begins
    // with a valid number, and what follows must still make it fail.
    for (const char *bad : {"returns", "returns 1x", "gives false", ""}) {
        std::string error;
        parseBehaviour(bad, error);
        EXPECT_NE(error, "") << bad;
    }
}

}  // namespace
