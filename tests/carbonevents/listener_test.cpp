// The three listener classes: what their constructors leave in the plugin data, the listening
// methods that report -1 again whatever a program stored, "CreateTypeStringWithOSType" leaving
// Lasterror alone, the destructors that give back no tablet object, and the Single properties kept
// bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/carbonevents/carbonevents_fixture.h"

namespace carbonevents_test {
namespace {

constexpr uint32_t NotOnWindows = 0xFFFFFFFF;  // -1

// The plugin data as 32-bit words.
std::vector<uint32_t> words(PluginHost &host, HostObject o, const ClassDefinition &c) {
    std::vector<unsigned char> bytes = host.dataBytes(o, c);
    std::vector<uint32_t> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

struct ListenerClass {
    const char *name;
    uint32_t words;      // plugin data size / 4
    uint32_t lasterror;  // Lasterror's word
};
const ListenerClass listeners[] = {
    {"CarbonApplicationEventsVRK", 16, 3},
    {"CarbonWindowsEventsVRK", 16, 3},
    {"CarbonSystemEventsVRK", 4, 0},
};

// Each listening method, with the argument it is given after the instance ("Listen" declares
// none and reads none).
struct Listening {
    const char *cls;
    uint32_t method;
    const char *declaration;
    uint32_t argument;  // an integer, or nil for a window
    bool window;        // pass a host window object instead
};
const Listening listening[] = {
    {"CarbonApplicationEventsVRK", 1, "Listen", 0, false},
    {"CarbonWindowsEventsVRK", 1, "Listen(win as window)", 0, false},
    {"CarbonWindowsEventsVRK", 1, "Listen(win as window)", 0, true},
    {"CarbonWindowsEventsVRK", 2, "ListenOnWindowsHandle(windowHandle as integer)", 0, false},
    {"CarbonWindowsEventsVRK", 2, "ListenOnWindowsHandle(windowHandle as integer)", 0x10010, false},
    {"CarbonSystemEventsVRK", 1, "Listen", 0, false},
};

using Listeners = CarbonEvents;

TEST_F(Listeners, ConstructorSetsLasterrorToMinusOneAndNothingElse) {
    for (const ListenerClass &l : listeners) {
        SCOPED_TRACE(l.name);
        ClassDefinition &c = cls(l.name);
        ASSERT_EQ(c.dataSize, l.words * 4);
        HostObject o = host.newInstance(l.name);
        std::vector<uint32_t> expected(l.words, 0);
        expected[l.lasterror] = NotOnWindows;
        EXPECT_EQ(words(host, o, c), expected);
        EXPECT_EQ(slot(o, c, "Lasterror"), -1);
        EXPECT_EQ(slot(o, c, "Available"), 0);
        EXPECT_TRUE(host.guardsIntact(o));
        host.destroyInstance(o);
    }
}

TEST_F(Listeners, ListeningSetsLasterrorBackToMinusOneAndChangesNothingElse) {
    for (const Listening &m : listening) {
        SCOPED_TRACE(testing::Message() << m.cls << " " << m.declaration << " given " << m.argument
                                        << (m.window ? " (a window)" : ""));
        ClassDefinition &c = cls(m.cls);
        ASSERT_STREQ(method(c, m.method).declaration, m.declaration);
        HostObject o = host.newInstance(m.cls);
        // Every word holds something a program could have stored; Lasterror 0.
        std::vector<uint32_t> before(c.dataSize / 4);
        for (size_t i = 0; i < before.size(); ++i) before[i] = 0x01010101u * static_cast<uint32_t>(i + 1);
        before[property(c, "Lasterror").param / 4] = 0;
        std::memcpy(host.dataOf(o, c), before.data(), before.size() * 4);

        uint32_t argument =
            m.window ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host.newWindowWithoutHandle())) : m.argument;
        size_t callsBefore = host.calls().size();
        call(method(c, m.method).function, o, argument);

        EXPECT_EQ(slot(o, c, "Lasterror"), -1);
        std::vector<uint32_t> expected = before;
        expected[property(c, "Lasterror").param / 4] = NotOnWindows;
        EXPECT_EQ(words(host, o, c), expected);
        EXPECT_EQ(host.calls().size(), callsBefore) << "called the host";
        EXPECT_TRUE(host.guardsIntact(o));
        host.destroyInstance(o);
    }
}

TEST_F(Listeners, CreateTypeStringWithOSTypeReturnsNilAndKeepsLasterror) {
    ClassDefinition &c = cls("CarbonApplicationEventsVRK");
    const MethodDefinition &create = method(c, 2);
    ASSERT_STREQ(create.declaration, "CreateTypeStringWithOSType(ostype as string) as CFStringVRK");
    HostObject o = host.newInstance(c.name);
    for (int32_t lasterror : {-1, 0, 5}) {
        for (const char *text : {"", "TEXT", "a much longer text than four characters"}) {
            SCOPED_TRACE(testing::Message() << "Lasterror " << lasterror << ", ostype \"" << text << "\"");
            setSlot(o, c, "Lasterror", static_cast<uint32_t>(lasterror));
            HostString s = host.newString(text);
            EXPECT_EQ(call<uintptr_t>(create.function, o, s), 0u);
            EXPECT_EQ(slot(o, c, "Lasterror"), lasterror);
            EXPECT_EQ(host.references(s), 1) << "the argument's reference changed";
        }
    }
}

// The destructor gives nothing back: an object a program stored in TabletPoint or TabletProximity
// keeps the reference its slot held, with no one left holding it, and the host is not called.
TEST_F(Listeners, DestroyingGivesBackNoObjectStoredInTabletPointOrTabletProximity) {
    for (const char *className : {"CarbonApplicationEventsVRK", "CarbonWindowsEventsVRK"}) {
        SCOPED_TRACE(className);
        ClassDefinition &c = cls(className);
        HostObject o = host.newInstance(className);
        HostObject point = host.newInstance("CarbonEventsTabletPointVRK");
        HostObject proximity = host.newInstance("CarbonEventsTabletProximityVRK");
        setSlot(o, c, "TabletPoint", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(point)));
        setSlot(o, c, "TabletProximity", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(proximity)));
        host.clearCalls();
        host.resolver().clearLog();

        host.destroyInstance(o);

        EXPECT_TRUE(host.calls().empty()) << "the destructor called the host";
        EXPECT_TRUE(host.resolver().requestLog().empty()) << "looked up " << host.resolver().requestLog()[0];
        EXPECT_EQ(host.references(point), 1);
        EXPECT_EQ(host.references(proximity), 1);
        std::vector<std::string> lost = host.unheldReferences();
        ASSERT_EQ(lost.size(), 2u);
        for (const char *slotName : {"TabletPoint", "TabletProximity"}) {
            std::string left = std::string("; it was left in ") + className + "." + slotName + " of the " + className;
            EXPECT_EQ(std::count_if(lost.begin(),
                                    lost.end(),
                                    [&](const std::string &text) { return text.find(left) != std::string::npos; }),
                      1)
                << slotName;
        }
        // The test takes the lost references as its own, and lets them go.
        host.holdInTest(point);
        host.holdInTest(proximity);
        host.destroyInstance(point);
        host.destroyInstance(proximity);
    }
}

// ---- The Single properties -------------------------------------------------------------------

const char *const singleProperties[] = {"MouseX", "MouseY", "MouseDeltaX", "MouseDeltaY"};
const uint32_t singleOffsets[] = {28, 32, 36, 40};

struct SinglePattern {
    uint32_t bits;
    const char *what;
};
const SinglePattern singlePatterns[] = {
    {0x00000000, "+0"},
    {0x80000000, "-0"},
    {0x00000001, "smallest denormal"},
    {0x807FFFFF, "largest negative denormal"},
    {0x00400000, "a denormal"},
    {0x7F800000, "+infinity"},
    {0xFF800000, "-infinity"},
    {0x7FC00000, "quiet NaN"},
    {0xFFC12345, "negative quiet NaN with a payload"},
    {0x7F7FFFFF, "largest single"},
    {0x3F800000, "1.0"},
    {0xC2F6E979, "-123.456"},
};

// A getter returns through the x87 result register; only a signalling NaN could change there.
uint32_t readSingle(const PropertyDefinition &p, HostObject o) { return bitsOf(call<float>(p.getter, o, p.param)); }

TEST_F(Listeners, SinglePropertiesKeepEveryBitPatternAndLeaveLasterror) {
    for (const char *className : {"CarbonApplicationEventsVRK", "CarbonWindowsEventsVRK"}) {
        ClassDefinition &c = cls(className);
        HostObject o = host.newInstance(className);
        for (int i = 0; i < 4; ++i) {
            const PropertyDefinition &p = property(c, singleProperties[i]);
            ASSERT_EQ(p.param, singleOffsets[i]);
            for (const SinglePattern &pattern : singlePatterns) {
                SCOPED_TRACE(testing::Message() << className << "." << p.name << " := " << pattern.what << " (0x"
                                                << std::hex << pattern.bits << ")");
                std::vector<uint32_t> before = words(host, o, c);
                size_t callsBefore = host.calls().size();
                call(p.setter, o, p.param, pattern.bits);
                std::vector<uint32_t> expected = before;
                expected[singleOffsets[i] / 4] = pattern.bits;
                EXPECT_EQ(words(host, o, c), expected) << "the setter changed another word, or the bits";
                EXPECT_EQ(readSingle(p, o), pattern.bits);
                EXPECT_EQ(words(host, o, c), expected) << "the getter changed the data";
                EXPECT_EQ(slot(o, c, "Lasterror"), -1);
                EXPECT_EQ(host.calls().size(), callsBefore);
            }
        }
        EXPECT_TRUE(host.guardsIntact(o));
        host.destroyInstance(o);
    }
}

// Loading a signalling NaN into the x87 unit would quiet it. The setters store the argument's
// bits without the floating-point unit, so the slot keeps even those; reading one back goes
// through the x87 result register, where it may come back quiet.
TEST_F(Listeners, SingleSettersStoreASignallingNaNUnchanged) {
    for (const char *className : {"CarbonApplicationEventsVRK", "CarbonWindowsEventsVRK"}) {
        ClassDefinition &c = cls(className);
        HostObject o = host.newInstance(className);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(testing::Message() << className << "." << singleProperties[i]);
            const PropertyDefinition &p = property(c, singleProperties[i]);
            call(p.setter, o, p.param, 0x7FA00001u);
            EXPECT_EQ(words(host, o, c)[singleOffsets[i] / 4], 0x7FA00001u);
        }
        host.destroyInstance(o);
    }
}

}  // namespace
}  // namespace carbonevents_test
