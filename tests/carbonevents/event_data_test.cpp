// The event data classes: the tablet proximity destructor gives UniqueID back exactly once and
// clears it, also when the host has no REALUnlockObject.
#include <gtest/gtest.h>

#include <vector>

#include "tests/carbonevents/carbonevents_fixture.h"

namespace carbonevents_test {
namespace {

// Each test puts a host object's pointer straight into the UniqueID slot and runs the destructor,
// either through host.destroyInstance or directly through the class record. It then judges the
// outcome by the host's call log, the object's reference count and the slot. A new object starts
// with one reference, which the slot takes over, so a correct release brings the count to 0.
constexpr const char *Proximity = "CarbonEventsTabletProximityVRK";

class TabletProximity : public CarbonEvents {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CarbonEvents::SetUp());
        proximity = &cls(Proximity);
    }
    uintptr_t uniqueID(HostObject o) { return static_cast<uint32_t>(slot(o, *proximity, "UniqueID")); }
    void setUniqueID(HostObject o, HostObject block) {
        setSlot(o, *proximity, "UniqueID", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block)));
    }
    // Runs the destructor but keeps the instance, so its data can still be read and the destructor
    // run again. The later destroyInstance runs it once more.
    void destruct(HostObject o) { call(proximity->destructor, o); }
    ClassDefinition *proximity = nullptr;
};

TEST_F(TabletProximity, DestroyingWithNilUniqueIDCallsNoHostEntry) {
    HostObject o = host.newInstance(Proximity);
    host.clearCalls();
    host.resolver().clearLog();
    host.destroyInstance(o);
    EXPECT_TRUE(host.calls().empty());
    // The [0] is evaluated only when the expectation fails, and then the log has an entry.
    EXPECT_TRUE(host.resolver().requestLog().empty()) << "looked up " << host.resolver().requestLog()[0];
}

TEST_F(TabletProximity, DestroyingGivesUniqueIDBackExactlyOnce) {
    HostObject o = host.newInstance(Proximity);
    HostObject block = host.newObject();
    setUniqueID(o, block);
    host.clearCalls();
    host.destroyInstance(o);
    ASSERT_EQ(host.calls().size(), 1u);
    EXPECT_EQ(host.calls()[0].kind, HostCall::REALUnlockObject);
    EXPECT_EQ(host.calls()[0].arguments, std::vector<uint32_t>{reinterpret_cast<uintptr_t>(block)});
    EXPECT_EQ(host.references(block), 0);
}

// The slot is nil after the release, so a second run of the destructor releases nothing, and the
// ten Integer fields keep their values.
TEST_F(TabletProximity, DestructorClearsUniqueIDAndNothingElse) {
    HostObject o = host.newInstance(Proximity);
    std::vector<uint32_t> values(11);
    for (uint32_t i = 0; i < 11; ++i) values[i] = 0x7000 + i;
    // The 44 bytes are 11 words, 0x7000 to 0x700A. The filler 0x7007 lands in UniqueID, so a real
    // object must replace it before the destructor runs, or 0x7007 would be released as an object.
    std::memcpy(host.dataOf(o, *proximity), values.data(), 44);
    HostObject block = host.newObject();
    setUniqueID(o, block);
    host.clearCalls();

    destruct(o);
    destruct(o);

    EXPECT_EQ(host.callsOf(HostCall::REALUnlockObject).size(), 1u);
    EXPECT_EQ(host.calls().size(), 1u);
    EXPECT_EQ(host.references(block), 0);
    std::vector<uint32_t> after(11);
    std::memcpy(after.data(), host.dataOf(o, *proximity), 44);
    values[7] = 0;  // UniqueID
    EXPECT_EQ(after, values);
    EXPECT_TRUE(host.guardsIntact(o));
    host.destroyInstance(o);
    // Still one call after a third run of the destructor, because the slot was already nil.
    EXPECT_EQ(host.calls().size(), 1u);
}

TEST_F(TabletProximity, DestructorClearsUniqueIDWhenTheHostCannotReleaseIt) {
    host.resolver().withhold("REALUnlockObject");
    HostObject o = host.newInstance(Proximity);
    HostObject block = host.newObject();
    setUniqueID(o, block);
    host.clearCalls();
    destruct(o);
    EXPECT_TRUE(host.calls().empty());
    EXPECT_EQ(uniqueID(o), 0u);
    EXPECT_EQ(host.references(block), 1) << "nothing could release it";
    // Offered later, the entry is found at the next release.
    host.resolver().grant("REALUnlockObject");
    // The failed release cleared the slot but left the block's one reference, so the same block
    // can be stored again and released properly.
    setUniqueID(o, block);
    destruct(o);
    EXPECT_EQ(host.callsOf(HostCall::REALUnlockObject).size(), 1u);
    EXPECT_EQ(host.references(block), 0);
    EXPECT_EQ(uniqueID(o), 0u);
    host.destroyInstance(o);
}

}  // namespace
}  // namespace carbonevents_test
