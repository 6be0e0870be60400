// The state a MenuVRK has on Windows: Handle, which only the program changes, and the word at
// offset 4, which the three icon-handle assignments set to -1. And the menu classes' constructors
// and destructors, which touch nothing.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "testhost/declaration.h"
#include "testhost/plugin_host.h"
#include "tests/support/started_plugin.h"

using namespace testhost;

namespace {

// MenuVRK method records, by their place in the table (1-based).
enum MenuMethod { IconRefHandle = 32, IconCGImageHandle = 33, IconCFStringHandle = 34 };
constexpr uint32_t IconHandleWord = 4;

class MenuState : public testsupport::StartedPlugin {
  protected:
    MenuState() : StartedPlugin("VRKMenuPlugin.dll") {}
    ClassDefinition &menuClass() { return host.classNamed("MenuVRK"); }
    const PropertyDefinition &handle() { return menuClass().properties[0]; }
    int32_t iconHandleWord(HostObject menu) {
        int32_t word;
        std::memcpy(&word, host.dataOf(menu, menuClass()) + IconHandleWord, 4);
        return word;
    }
    // Calls a function with the instance and enough non-zero words for any declaration of the class.
    void callWithArguments(PluginFunction fn, HostObject instance) {
        call(fn, instance, 7u, reinterpret_cast<uintptr_t>(host.newString("x")), 1u);
    }
};

TEST_F(MenuState, EachIconHandleAssignmentSetsTheWordAtOffset4ToMinusOne) {
    for (int n : {IconRefHandle, IconCGImageHandle, IconCFStringHandle}) {
        SCOPED_TRACE(testing::Message() << "MenuVRK method " << n);
        HostObject menu = host.newInstance("MenuVRK");
        host.writeSlot(menu, menuClass(), handle(), 0x1234);
        const MethodDefinition &m = host.method("MenuVRK", n);
        EXPECT_EQ(m.function, nullptr);
        EXPECT_EQ(iconHandleWord(menu), 0);
        host.clearCalls();
        for (uint32_t value : {5u, 0u, 0xFFFFFFFFu}) {
            call(m.assignFunction, menu, 3u, value);  // index, then the value assigned
            EXPECT_EQ(iconHandleWord(menu), -1);
        }
        EXPECT_EQ(host.readSlot(menu, menuClass(), handle()), 0x1234);
        EXPECT_TRUE(host.guardsIntact(menu));
        EXPECT_TRUE(host.calls().empty());
        host.destroyInstance(menu);
    }
}

TEST_F(MenuState, HandleAndTheWordAtOffset4OutliveEveryMethodAndClose) {
    for (int32_t value : {0, 1, -1, -42, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(testing::Message() << "Handle " << value);
        HostObject menu = host.newInstance("MenuVRK");
        EXPECT_EQ(host.readSlot(menu, menuClass(), handle()), 0) << "a new menu";
        host.writeSlot(menu, menuClass(), handle(), static_cast<uint32_t>(value));
        const ClassDefinition &cls = menuClass();
        for (uint32_t i = 0; i < cls.methodCount; ++i) {
            if (cls.methods[i].function) callWithArguments(cls.methods[i].function, menu);
            if (cls.methods[i].assignFunction) callWithArguments(cls.methods[i].assignFunction, menu);
        }
        EXPECT_EQ(host.readSlot(menu, menuClass(), handle()), value);
        EXPECT_EQ(iconHandleWord(menu), -1);
        call(cls.destructor, menu);  // also "Close"
        EXPECT_EQ(host.readSlot(menu, menuClass(), handle()), value);
        EXPECT_EQ(iconHandleWord(menu), -1);
        host.destroyInstance(menu);
    }
}

// A do-nothing assignment leaves no trace anywhere: the next reading gives the fixed result again.
TEST_F(MenuState, ReadingAfterAnAssignmentGivesTheFixedResultAgain) {
    struct Owner {
        const char *name;
        bool extension;
    };
    for (Owner owner : {Owner{"MenuVRK", false}, Owner{"MenuBarVRK", false}, Owner{"application", true}}) {
        ClassDefinition &cls = owner.extension ? host.extension(owner.name) : host.classNamed(owner.name);
        HostObject instance = owner.extension ? host.newObject() : host.newInstance(owner.name);
        for (uint32_t i = 0; i < cls.methodCount; ++i) {
            const MethodDefinition &m = cls.methods[i];
            if (!m.function || !m.assignFunction) continue;
            SCOPED_TRACE(testing::Message() << owner.name << " " << m.declaration);
            Declaration d = parseDeclaration(m.declaration);
            bool takesIndex = !d.parameters.empty();
            auto read = [&] {
                return takesIndex ? call<uint32_t>(m.function, instance, 2u) : call<uint32_t>(m.function, instance);
            };
            // A Boolean result is the 8 bits of AL; compare those alone.
            uint32_t mask = kindOfType(d.result) == ValueKind::Boolean ? 0xFFu : 0xFFFFFFFFu;
            uint32_t before = read() & mask;
            // A value other than the reading: a real string or object where the type is one.
            uint32_t assigned = before ^ 1u;
            if (kindOfType(d.result) == ValueKind::String)
                assigned = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host.newString("v")));
            if (kindOfType(d.result) == ValueKind::Object)
                assigned = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host.newObject()));
            if (takesIndex)
                call(m.assignFunction, instance, 2u, assigned);
            else
                call(m.assignFunction, instance, assigned);
            EXPECT_EQ(read() & mask, before);
        }
    }
}

TEST_F(MenuState, ConstructorsAndDestructorsTouchNothing) {
    for (const char *name : {"MenuVRK", "MenuBarVRK"}) {
        SCOPED_TRACE(name);
        host.clearCalls();
        HostObject instance = host.newInstance(name);  // runs the constructor
        ClassDefinition &cls = host.classNamed(name);
        ASSERT_NE(cls.constructor, nullptr);
        EXPECT_EQ(host.dataBytes(instance, cls), std::vector<unsigned char>(cls.dataSize, 0));
        EXPECT_TRUE(host.guardsIntact(instance));
        host.destroyInstance(instance);  // runs the destructor; a write outside the data is a problem
        EXPECT_TRUE(host.calls().empty());
    }
}

}  // namespace
