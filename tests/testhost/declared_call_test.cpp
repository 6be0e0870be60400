// Calls by declaration: the values a test passes checked against the declared parameters before
// the call, the result read as the declared type, and a mismatch refused with both texts. Calls
// to a plugin's globals by declaration are in tests/host/entry_points_test.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testhost/declared_call.h"
#include "testhost/plugin_host.h"

using namespace testhost;

namespace {

struct ShapeCase {
    const char *declaration;
    CallShape shape;
    const char *mismatch;  // empty: the call fits
};

constexpr ValueKind Integer = ValueKind::Integer, Boolean = ValueKind::Boolean, Single = ValueKind::Single,
                    Double = ValueKind::Double, String = ValueKind::String, Object = ValueKind::Object,
                    None = ValueKind::None, Nil = CallShape::Nil;

TEST(DeclaredCall, ValuesFitTheDeclaredParametersInNumberAndKind) {
    const ShapeCase cases[] = {
        {"Add(n as Double) as Integer",
         {{Integer}, Integer},
         "the call Add(integer) as integer does not match the declaration Add(n as Double) as Integer: "
         "argument 1 (n) is integer where Double is declared"},
        {"Add(n as Double) as Integer", {{Double}, Integer}, ""},
        {"Add(n as Double) as Integer", {{Single}, Integer}, "argument 1 (n) is single where Double is declared"},
        {"Add(n as Double) as Integer", {{Double}, None}, ""},  // the result read and dropped
        {"Add(n as Double) as Integer", {{Double}, Double}, "the result is read as double where Integer is declared"},
        {"Sum(a as Integer, b as Integer)", {{Integer}, None}, "1 argument where 2 are declared"},
        {"Sum(a as Integer, b as Integer)", {{Integer, Integer, Integer}, None}, "3 arguments where 2 are declared"},
        {"Sum(a as Integer, b as Integer)", {{Integer, Boolean}, None}, "argument 2 (b) is boolean where Integer"},
        {"Ready as Boolean", {{}, Integer}, "the result is read as integer where Boolean is declared"},
        {"Ready as Boolean", {{}, Boolean}, ""},
        {"Touch", {{}, Integer}, "the result is read as integer where none is declared"},
        {"Keep(s as String, o as ShelfVRK)", {{Nil, Nil}, None}, ""},
        {"Keep(s as String, o as ShelfVRK)", {{Object, String}, None}, "argument 1 (s) is object where String"},
        {"Keep(s as String, o as ShelfVRK)", {{String, Object}, None}, ""},
        {"Count(n as Integer)", {{Nil}, None}, "argument 1 (n) is nil where Integer is declared"},
        {"Broken(n as", {{Integer}, None}, "the declaration Broken(n as cannot be read, at character"},
    };
    for (const ShapeCase &c : cases) {
        SCOPED_TRACE(c.declaration);
        std::string mismatch = mismatchOf(c.declaration, parseDeclaration(c.declaration), c.shape);
        if (*c.mismatch == '\0')
            EXPECT_EQ(mismatch, "");
        else
            EXPECT_NE(mismatch.find(c.mismatch), std::string::npos) << mismatch;
    }
}

// The C++ types a test passes, as the kinds of value the host passes.
TEST(DeclaredCall, EachCppTypePassesAsOneKindOfValue) {
    CallShape shape =
        detail::shapeOf<bool, int32_t, uint32_t, bool, float, double, HostString, HostObject, std::nullptr_t>();
    EXPECT_EQ(shape.arguments,
              (std::vector<ValueKind>{Integer, Integer, Boolean, Single, Double, String, Object, Nil}));
    EXPECT_EQ(shape.result, Boolean);
    EXPECT_EQ(detail::shapeOf<void>().result, None);
}

// A Boolean is the 8 bits of AL: 0 or 1, anything else a problem of the host.
TEST(DeclaredCallBoolean, ABooleanResultIsABoolAndAnythingButZeroOrOneInAlIsAProblem) {
    for (const char *plugin : {"well_behaved.dll", "misbehaving_boolean_two.dll"}) {
        SCOPED_TRACE(plugin);
        PluginHost host(plugin);
        host.start();
        HostObject self = host.newInstance("MisbehavingVRK");
        bool twoInAl = std::strcmp(plugin, "well_behaved.dll") != 0;
        EXPECT_EQ(host.callMethod<bool>("MisbehavingVRK", "IsReady", self), twoInAl);
        EXPECT_EQ(callBoolean(host.method("MisbehavingVRK", "IsReady").function, self), twoInAl);
        std::vector<std::string> expected;
        if (twoInAl) expected.assign(2, "a Boolean result of 2 in AL, where the host reads only 0 and 1");
        EXPECT_EQ(host.problems(), expected);
        host.destroyInstance(self);
    }
}

}  // namespace
