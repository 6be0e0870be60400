// Instances of the CF classes: the base constructor's tag word on every object class, zero-filled
// new instances, the slots the host keeps (Release, Handle, Lasterror, a list's Count), and
// destructors that leave everything as it was.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "testhost/plugin_host.h"
#include "tests/support/started_plugin.h"

using namespace testhost;

namespace {

// CFObjectVRK's plugin data: Release, Handle, Lasterror, then the tag word, then a reserved word.
constexpr uint32_t ObjectDataSize = 20;
constexpr uint32_t TagOffset = 12;
constexpr unsigned char TagBytes[] = {0x46, 0x43, 0x42, 0x52};  // "FCBR"

// CFObjectVRK records, by their place in their tables (1-based).
enum ObjectProperty { Release = 1, Handle = 2, Lasterror = 3 };
enum ObjectMethod { Close = 1, Type = 2, RetainCount = 5, Equal = 7 };

// CFObjectVRK and every class below it.
const char *const objectClasses[] = {
    "CFObjectVRK",
    "CFStringVRK",
    "CFMutableStringVRK",
    "CFBooleanVRK",
    "CFNumberVRK",
    "CFDictionaryVRK",
    "CFMutableDictionaryVRK",
    "CFArrayVRK",
    "CFMutableArrayVRK",
    "CFBinaryDataVRK",
    "CFMutableBinaryDataVRK",
    "CFSetVRK",
    "CFMutableSetVRK",
    "CFBagVRK",
    "CFMutableBagVRK",
    "CFCharacterSetVRK",
    "CFMutableCharacterSetVRK",
    "CFURLVRK",
};

struct ListClass {
    const char *name;
    uint32_t dataSize;
    int closeMethod;
};
const ListClass listClasses[] = {
    {"CFDictionaryListVRK", 12, 3},
    {"CFSetListVRK", 8, 2},
    {"CFBagListVRK", 8, 2},
};

std::vector<unsigned char> taggedObjectData() {
    std::vector<unsigned char> bytes(ObjectDataSize, 0);
    std::memcpy(&bytes[TagOffset], TagBytes, sizeof TagBytes);
    return bytes;
}

class CFInstances : public testsupport::StartedPlugin {
  protected:
    CFInstances() : StartedPlugin("VRKCFPlugin.dll") {}
    ClassDefinition &object() { return host.classNamed("CFObjectVRK"); }
    const PropertyDefinition &objectProperty(int n) { return object().properties[n - 1]; }
    PluginFunction objectMethod(int n) { return host.method("CFObjectVRK", n).function; }
};

TEST_F(CFInstances, EveryObjectClassInstanceCarriesTheTagAndOtherwiseZeroData) {
    for (const char *name : objectClasses) {
        SCOPED_TRACE(name);
        HostObject instance = host.newInstance(name);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(host.dataBytes(instance, object()), taggedObjectData());
        EXPECT_TRUE(host.guardsIntact(instance));
        EXPECT_EQ(host.readSlot(instance, object(), objectProperty(Release)), 0);
        EXPECT_EQ(host.readSlot(instance, object(), objectProperty(Handle)), 0);
        EXPECT_EQ(host.readSlot(instance, object(), objectProperty(Lasterror)), 0);
        host.destroyInstance(instance);
    }
}

TEST_F(CFInstances, ListInstancesStartAllZeroAndUntagged) {
    for (const ListClass &list : listClasses) {
        SCOPED_TRACE(list.name);
        ClassDefinition &cls = host.classNamed(list.name);
        HostObject instance = host.newInstance(list.name);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(host.dataBytes(instance, cls), std::vector<unsigned char>(list.dataSize, 0));
        EXPECT_EQ(host.readSlot(instance, cls, cls.properties[0]), 0);
        EXPECT_TRUE(host.guardsIntact(instance));
        host.destroyInstance(instance);
    }
}

// Whatever the host has put into the data, the constructor writes the tag word and nothing else.
TEST_F(CFInstances, ConstructorWritesOnlyTheTagWord) {
    HostObject instance = host.newInstance("CFMutableStringVRK");
    unsigned char *data = host.dataOf(instance, object());
    for (uint32_t i = 0; i < ObjectDataSize; ++i) data[i] = static_cast<unsigned char>(0xC0 + i);
    std::vector<unsigned char> expected = host.dataBytes(instance, object());
    std::memcpy(&expected[TagOffset], TagBytes, sizeof TagBytes);
    size_t callsBefore = host.calls().size();

    call(object().constructor, instance);

    EXPECT_EQ(host.dataBytes(instance, object()), expected);
    EXPECT_TRUE(host.guardsIntact(instance));
    EXPECT_EQ(host.calls().size(), callsBefore) << "the constructor called the host";
}

struct SlotValues {
    uint32_t release;
    int32_t handle, lasterror;
};
const SlotValues slotValues[] = {
    {1, 1, 1},
    {0, -1, -1},
    {1, INT_MIN, INT_MAX},
    {0xFF, 0x12345678, -0x12345678},
    {0, 0, 0},
};

// The three slots read back what was stored; storing changes no result, and neither the destructor
// nor "Close", called any number of times, touches the slots or the tag.
TEST_F(CFInstances, ObjectSlotsKeepWhatWasStoredThroughCloseAndDestructor) {
    for (const char *name : {"CFObjectVRK", "CFURLVRK"}) {
        HostObject instance = host.newInstance(name);
        for (const SlotValues &v : slotValues) {
            SCOPED_TRACE(testing::Message()
                         << name << " Release " << v.release << " Handle " << v.handle << " Lasterror " << v.lasterror);
            host.writeSlot(instance, object(), objectProperty(Release), v.release);
            host.writeSlot(instance, object(), objectProperty(Handle), static_cast<uint32_t>(v.handle));
            host.writeSlot(instance, object(), objectProperty(Lasterror), static_cast<uint32_t>(v.lasterror));
            std::vector<unsigned char> stored = host.dataBytes(instance, object());
            EXPECT_EQ(0, std::memcmp(&stored[TagOffset], TagBytes, sizeof TagBytes));

            for (int i = 0; i < 3; ++i) {
                call(objectMethod(Close), instance);
                call(object().destructor, instance);
            }
            EXPECT_EQ(host.dataBytes(instance, object()), stored);
            EXPECT_EQ(host.readSlot(instance, object(), objectProperty(Release)), v.release ? 1 : 0);
            EXPECT_EQ(host.readSlot(instance, object(), objectProperty(Handle)), v.handle);
            EXPECT_EQ(host.readSlot(instance, object(), objectProperty(Lasterror)), v.lasterror);
            EXPECT_EQ(call<int32_t>(objectMethod(Type), instance), 0);
            EXPECT_EQ(call<int32_t>(objectMethod(RetainCount), instance), 0);
            EXPECT_EQ(callBoolean(objectMethod(Equal), instance, instance), 0) << "Equal to itself";
        }
        host.destroyInstance(instance);
    }
}

// A list's Count keeps any integer stored in it, through "Close"; the list still has no elements.
TEST_F(CFInstances, ListCountRoundTripsAnyInteger) {
    const int32_t counts[] = {0, 1, 3, -1, INT_MIN, INT_MAX};
    for (const ListClass &list : listClasses) {
        ClassDefinition &cls = host.classNamed(list.name);
        const PropertyDefinition &count = cls.properties[0];
        HostObject instance = host.newInstance(list.name);
        for (int32_t n : counts) {
            SCOPED_TRACE(testing::Message() << list.name << " Count " << n);
            host.writeSlot(instance, cls, count, static_cast<uint32_t>(n));
            EXPECT_EQ(host.readSlot(instance, cls, count), n);
            call(host.method(list.name, list.closeMethod).function, instance);
            EXPECT_EQ(host.readSlot(instance, cls, count), n) << "after Close";
            // Value(index) and, for dictionaries, Key(index) give nil below Count as well.
            for (int32_t index : {0, n > 0 ? n - 1 : 0})
                for (int m = 0; m + 1 < list.closeMethod; ++m)
                    EXPECT_EQ(call<void *>(cls.methods[m].function, instance, index), nullptr) << "method " << m + 1;
        }
        EXPECT_TRUE(host.guardsIntact(instance));
        host.destroyInstance(instance);
    }
}

}  // namespace
