// The hot key reports -1 once asked to add or remove a key and keeps its other fields 0; the timer
// starts at one second with Lasterror -1, its setters store and report 0, "Create" reports -1;
// the idle timer reports -1 at every turn.
#include <gtest/gtest.h>

#include <vector>

#include "tests/carbonevents/carbonevents_fixture.h"

namespace carbonevents_test {
namespace {

// The tests call the getters, setters and methods found in the class records directly, passing the
// instance first, and then read the plugin data back to see what changed. Timer tests share a
// fixture that makes a fresh instance for each test and destroys it afterwards. Before a call that
// must set Lasterror, the tests make sure the slot holds a different value, so that a call that
// leaves it alone cannot pass.
const char *const hotKeyFields[] = {"KeyCode", "KeyModifier", "HotKeyID", "HotKeySignature", "HotKeyRef"};

using HotKey = CarbonEvents;

TEST_F(HotKey, LastErrorIsZeroUntilAKeyIsAddedOrRemovedThenMinusOne) {
    ClassDefinition &c = cls("CarbonHotKeyVRK");
    struct Step {
        uint32_t method;
        const char *declaration;
    };
    const Step steps[] = {
        {1, "AddKey(keycode as integer, keymodifier as integer, hotkeysignature as integer, hotkeyid as integer)"},
        {2, "RemoveKey"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.declaration);
        // Ties the place in the method table to its declaration before the call, so a reordered
        // table stops the test instead of running another function with these arguments.
        ASSERT_STREQ(method(c, s.method).declaration, s.declaration);
        HostObject o = host.newInstance(c.name);
        EXPECT_EQ(slot(o, c, "LastError"), 0);
        for (const char *f : hotKeyFields) EXPECT_EQ(slot(o, c, f), 0) << f;
        size_t callsBefore = host.calls().size();
        // Both methods get the same four arguments, though RemoveKey declares none. All are
        // non-zero, so one that was stored would show up in the zero checks below.
        call(method(c, s.method).function, o, 0x41, 0x100, 0x4B455931, 7);
        EXPECT_EQ(slot(o, c, "LastError"), -1);
        for (const char *f : hotKeyFields) EXPECT_EQ(slot(o, c, f), 0) << f << " took an argument";
        EXPECT_EQ(host.calls().size(), callsBefore);
        EXPECT_TRUE(host.guardsIntact(o));
        host.destroyInstance(o);
    }
}

// ---- The timer -----------------------------------------------------------------------------------

class Timer : public CarbonEvents {
  protected:
    void SetUp() override {
        // The macro leaves SetUp if the base start failed fatally, so no class is looked up in a
        // library that did not start.
        ASSERT_NO_FATAL_FAILURE(CarbonEvents::SetUp());
        timer = &cls("CarbonEventsTimerVRK");
        object = host.newInstance(timer->name);
    }
    void TearDown() override {
        EXPECT_TRUE(host.guardsIntact(object));
        host.destroyInstance(object);
        // Comes last because the guard check and destroyInstance above still need the host.
        CarbonEvents::TearDown();
    }
    int32_t lasterror() { return slot(object, *timer, "Lasterror"); }
    int32_t mode() { return slot(object, *timer, "Mode"); }
    void setMode(int32_t m) {
        const auto &p = property(*timer, "Mode");
        // An accessor takes the record's param between the instance and the value.
        call(p.setter, object, p.param, m);
    }
    int32_t period() {
        const auto &p = property(*timer, "Period");
        return call<int32_t>(p.getter, object, p.param);
    }
    void setPeriod(int32_t ms) {
        const auto &p = property(*timer, "Period");
        call(p.setter, object, p.param, ms);
    }
    // Returns the bits rather than the double, so comparisons are exact and a failed one cannot be
    // hidden by values that compare equal, such as 0.0 and -0.0.
    uint64_t periodSecondsBits() {
        const auto &p = property(*timer, "PeriodSeconds");
        return bitsOf(call<double>(p.getter, object, p.param));
    }
    void setPeriodSeconds(double seconds) {
        const auto &p = property(*timer, "PeriodSeconds");
        call(p.setter, object, p.param, seconds);
    }

    ClassDefinition *timer = nullptr;
    HostObject object = nullptr;
};

TEST_F(Timer, StartsAtOneSecondWithLasterrorMinusOne) {
    EXPECT_EQ(lasterror(), -1);
    EXPECT_EQ(slot(object, *timer, "Available"), 0);
    EXPECT_EQ(mode(), 0);
    EXPECT_EQ(periodSecondsBits(), bitsOf(1.0));
    EXPECT_EQ(period(), 1000);
    // The words that belong to no property stay zero.
    std::vector<unsigned char> data = host.dataBytes(object, *timer);
    // These are the words at offsets 4, 24 and 28.
    for (size_t i : {4, 5, 6, 7, 24, 25, 26, 27, 28, 29, 30, 31}) EXPECT_EQ(data[i], 0) << "byte " << i;
}

TEST_F(Timer, EachSetterStoresItsValueAndReportsZero) {
    setMode(7);
    EXPECT_EQ(mode(), 7);
    EXPECT_EQ(lasterror(), 0);

    // setMode already left 0 here, so without the 5 a setter that never touched Lasterror would
    // pass.
    setSlot(object, *timer, "Lasterror", 5);
    setPeriod(250);
    // Period counts milliseconds and PeriodSeconds seconds, and each setter must show through both
    // getters: 250 reads as 0.25 here, and 2.5 reads as 2500 below.
    EXPECT_EQ(periodSecondsBits(), bitsOf(0.25));
    EXPECT_EQ(period(), 250);
    EXPECT_EQ(lasterror(), 0);

    setSlot(object, *timer, "Lasterror", 5);
    setPeriodSeconds(2.5);
    EXPECT_EQ(periodSecondsBits(), bitsOf(2.5));
    EXPECT_EQ(period(), 2500);
    EXPECT_EQ(lasterror(), 0);
    EXPECT_EQ(mode(), 7);
}

TEST_F(Timer, GettersLeaveLasterrorAlone) {
    setSlot(object, *timer, "Lasterror", 5);
    // The results are dropped because only a side effect on Lasterror matters here.
    period();
    periodSecondsBits();
    EXPECT_EQ(lasterror(), 5);
}

TEST_F(Timer, CreateReportsMinusOneAndKeepsTheSettings) {
    setMode(7);
    // 1001 ms is 1.001 s, which has no exact binary form, so even a slight re-rounding by "Create"
    // would change the bits compared below. The setter also leaves Lasterror at 0, so the -1 must
    // come from "Create".
    setPeriod(1001);
    uint64_t seconds = periodSecondsBits();
    call(method(*timer, 1).function, object);
    EXPECT_EQ(lasterror(), -1);
    EXPECT_EQ(mode(), 7);
    EXPECT_EQ(periodSecondsBits(), seconds);
}

TEST_F(CarbonEvents, IdleTimerReportsMinusOneAtConstructionAndAtCreate) {
    ClassDefinition &c = cls("CarbonEventsIdleTimerVRK");
    HostObject o = host.newInstance(c.name);
    std::vector<unsigned char> expected(16, 0);
    std::memset(expected.data(), 0xFF, 4);  // Lasterror -1
    EXPECT_EQ(host.dataBytes(o, c), expected);
    // Clears the -1 left by the constructor, so the second comparison proves that "Create" wrote
    // it again.
    setSlot(o, c, "Lasterror", 0);
    ASSERT_STREQ(method(c, 1).declaration, "Create(delay as double, interval as double)");
    // Neither 0.5 nor 2.0 is all zero bits as a double, so keeping either would disturb the 12
    // zero bytes after Lasterror.
    call(method(c, 1).function, o, 0.5, 2.0);
    EXPECT_EQ(host.dataBytes(o, c), expected) << "the delay or the interval was kept";
    EXPECT_TRUE(host.guardsIntact(o));
    host.destroyInstance(o);
}

}  // namespace
}  // namespace carbonevents_test
