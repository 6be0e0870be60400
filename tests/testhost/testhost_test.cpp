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
    for (const char *bad : {"", "Two words", "Open(x as integer", "Open(x) as integer"})
        EXPECT_FALSE(parseDeclaration(bad).valid) << bad;
}

TEST(Behaviours, ReadTheNotesOfExpectedInterfaceFiles) {
    struct Case {
        const char *note;
        Behaviour::Reading reading;
        int32_t integer;
        bool assignmentDoesNothing;
    };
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
    for (const char *bad : {"returns", "returns 1x", "gives false", ""}) {
        std::string error;
        parseBehaviour(bad, error);
        EXPECT_NE(error, "") << bad;
    }
}

}  // namespace
