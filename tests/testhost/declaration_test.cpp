// The declaration grammar (testhost/declaration.h): a declaration read into its name, parameters
// and result, where one that cannot be read breaks, and the type names it knows.
#include <gtest/gtest.h>

#include "testhost/declaration.h"

using namespace testhost;

namespace {

TEST(Declarations, ReadNameParametersAndResult) {
    struct Case {
        const char *text;
        const char *name;
        std::vector<std::pair<std::string, ValueKind>> parameters;
        ValueKind result;
    };
    // Types are compared by kind, not spelling: CFURLVRK and folderitem both come out as Object,
    // and a declaration without a result type as None. "Run" and "Compare()" both have no
    // parameters, so the parentheses may be left out.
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
        // An ASSERT leaves the whole test, so a declaration that fails to parse also keeps the
        // later cases from running.
        ASSERT_TRUE(d.valid);
        EXPECT_EQ(d.name, c.name);
        // The counts must agree before the loop, which runs to the expected count and would read
        // past the end of a shorter d.parameters.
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
    // Positions count from 1 and may lie one past the end: "Count as" has 8 characters, and its
    // missing type is reported at 9. In "Open(x as integer,) as integer" the comma is character
    // 18, so the empty parameter after it is reported at 19, where the closing parenthesis stands.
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
        // whereItBreaks gets the parsed declaration alone, so the position and the reason must
        // both be carried in it.
        EXPECT_EQ(whereItBreaks(d), c.breaks);
    }
    // What the grammar leaves open reads cleanly: blanks around the parts, "As" and "AS".
    for (const char *fine : {"Size( w AS integer ,h as Integer )  as  Double", "Run()", "Name As String"})
        EXPECT_TRUE(parseDeclaration(fine).valid) << fine << ": " << whereItBreaks(parseDeclaration(fine));
}

TEST(Declarations, NearestNameOfAMisspelling) {
    std::vector<std::string> known(std::begin(KnownTypeNames), std::end(KnownTypeNames));
    // The candidates are the caller's list, so a class name can be suggested once it is added;
    // "CFStrngVRK" is one letter short of this one.
    known.push_back("CFStringVRK");
    EXPECT_EQ(nearestName("Integr", known), "Integer");
    // The answer has the list's spelling, even when the misspelled word is in lower case.
    EXPECT_EQ(nearestName("integr", known), "Integer");
    EXPECT_EQ(nearestName("CFStrngVRK", known), "CFStringVRK");
    // With no name close enough the answer is empty, so a caller can leave out its suggestion
    // instead of offering a poor one.
    EXPECT_EQ(nearestName("Hum", known), "");
    // This lookup is not given the list above, and it ignores case.
    EXPECT_TRUE(isKnownTypeName("BOOLEAN"));
    EXPECT_TRUE(isKnownTypeName("folderitem"));
    EXPECT_FALSE(isKnownTypeName("Color"));
}

}  // namespace
