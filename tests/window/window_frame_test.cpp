// The six window methods against real windows: frame style bits, minimized and maximized states,
// the menu; a window without a handle; Boolean arguments read by their lowest byte.
#include <gtest/gtest.h>

#include <windows.h>

#include "testhost/plugin_host.h"
#include "tests/support/real_window.h"
#include "tests/support/started_plugin.h"
#include "tests/support/user32_recorder.h"

using namespace testhost;
using testsupport::RealWindow;
using testsupport::User32Recorder;

namespace {

// "window" method records, by their place in the table (1-based).
enum WindowMethod {
    HasMaximizeBox = 22,
    HasMinimizeBox = 23,
    HasBorder = 24,
    // The suffix keeps the name apart from the Windows function IsIconic, which the tests call as
    // well; the same goes for IsZoomedMethod.
    IsIconicMethod = 25,
    IsZoomedMethod = 26,
    WinMenuHandle = 27
};

// Gives each test one real window and a host object that stands for it. The helpers look a method
// up by its place in the registered table and call its function pointers, so the tests go through
// the plugin's registration and not through its internals.
class WindowMethods : public testsupport::StartedPlugin {
  protected:
    WindowMethods() : StartedPlugin("VRKWindowPlugin.dll") {}
    void SetUp() override {
        // A fatal assertion leaves only the function it stands in, so without this wrapper SetUp
        // would carry on after the plugin had failed to start.
        ASSERT_NO_FATAL_FAILURE(StartedPlugin::SetUp());
        ASSERT_NE(window.handle(), nullptr);
        object = host.newWindow(window.handle());
    }
    const MethodDefinition &method(int n) { return host.method("window", n); }
    // The result stays a byte and is not turned into a bool, so a getter that returned something
    // other than 0 or 1 would show.
    uint8_t read(int n, HostObject w) { return callBoolean(method(n).function, w); }
    uint8_t read(int n) { return read(n, object); }
    // The value is 32 bits wide so that a test can fill the three bytes above the one that counts.
    void assign(int n, uint32_t value, HostObject w) { call(method(n).assignFunction, w, value); }
    void assign(int n, uint32_t value) { assign(n, value, object); }
    int32_t menuOf(HostObject w) { return call<int32_t>(method(WinMenuHandle).function, w); }

    RealWindow window;
    HostObject object = nullptr;
};

struct StyleBitCase {
    int method;
    DWORD bit;
    const char *name;
};
const StyleBitCase styleBits[] = {
    {HasMaximizeBox, WS_MAXIMIZEBOX, "WS_MAXIMIZEBOX"},
    {HasMinimizeBox, WS_MINIMIZEBOX, "WS_MINIMIZEBOX"},
    {HasBorder, WS_BORDER, "WS_BORDER"},
};

// Style words to start from: many bits set, and none.
const DWORD startingStyles[] = {
    WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
    0,
};

TEST_F(WindowMethods, FrameStyleBitReadsTrueExactlyWhenTheBitIsSet) {
    for (const StyleBitCase &c : styleBits) {
        SCOPED_TRACE(c.name);
        // Both states are set by the test itself, so neither reading depends on the style the
        // window was created with.
        window.setStyle(window.style() | c.bit);
        EXPECT_EQ(read(c.method), 1);
        window.setStyle(window.style() & ~c.bit);
        EXPECT_EQ(read(c.method), 0);
    }
}

// Runs each bit in both directions from a crowded and from an empty style word. Comparing the
// whole word, not just the bit, catches a setter that disturbs its neighbours.
TEST_F(WindowMethods, AssigningAFrameStyleBitChangesOnlyThatBit) {
    for (DWORD start : startingStyles) {
        for (const StyleBitCase &c : styleBits) {
            for (uint32_t value : {1u, 0u}) {
                SCOPED_TRACE(testing::Message() << c.name << " := " << value << " from style 0x" << std::hex << start);
                window.setStyle(start);
                // The expected word is built from the style read back, not from `start`, so the
                // test does not rely on the window keeping exactly the word it was given.
                DWORD before = window.style();
                assign(c.method, value);
                // With WS_BORDER, 0x00800000, true expects that one bit added to `before` and
                // false expects it removed; when the bit already has the wanted value, the word
                // must come out equal.
                DWORD expected = value ? (before | c.bit) : (before & ~c.bit);
                EXPECT_EQ(window.style(), expected) << std::hex << "before 0x" << before;
                EXPECT_EQ(read(c.method), value);
            }
        }
    }
}

TEST_F(WindowMethods, FrameStyleSetterWritesTheWordBackEvenWhenUnchanged) {
    User32Recorder user32(host.module());
    ASSERT_TRUE(user32.installed());
    // The bit is set beforehand, so the assignment below has nothing to change and still has to
    // make both calls. This call is the test's own and is not among the two expected: the recorder
    // is attached to the plugin's module.
    window.setStyle(window.style() | WS_BORDER);
    assign(HasBorder, 1);
    ASSERT_EQ(user32.calls().size(), 2u);
    EXPECT_EQ(user32.calls()[0].function, "GetWindowLongA");
    EXPECT_EQ(user32.calls()[0].argument, GWL_STYLE);
    EXPECT_EQ(user32.calls()[1].function, "SetWindowLongA");
    EXPECT_EQ(user32.calls()[1].argument, GWL_STYLE);
    EXPECT_EQ(user32.calls()[1].window, window.handle());
}

// WS_CAPTION is WS_BORDER plus WS_DLGFRAME: the border bit is half of the title-bar style. A window
// with a title bar reads true; assigning false leaves WS_DLGFRAME alone, and once the frame is
// measured again the window has no title bar; true gives it back.
TEST_F(WindowMethods, BorderBitIsHalfOfTheTitleBarStyle) {
    static_assert(WS_CAPTION == (WS_BORDER | WS_DLGFRAME));
    // The rest of the test measures the loss of a title bar, so it means nothing unless the window
    // has one at the start.
    ASSERT_EQ(window.style() & WS_CAPTION, static_cast<DWORD>(WS_CAPTION)) << "the test window has a title bar";
    // The height of the frame above the client area, once Windows has measured the frame again.
    auto frameAboveClient = [&] {
        constexpr UINT frameOnly = SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
        // A changed style word does not move the frame by itself; SWP_FRAMECHANGED makes Windows
        // work it out again. The other flags keep position, size, stacking order and activation as
        // they are.
        SetWindowPos(window.handle(), nullptr, 0, 0, 0, 0, frameOnly);
        RECT outer;
        GetWindowRect(window.handle(), &outer);
        POINT origin{0, 0};
        ClientToScreen(window.handle(), &origin);
        // The client area's top left corner in screen coordinates less the window's top edge:
        // whatever the frame takes up above the client area.
        return origin.y - outer.top;
    };
    int withTitleBar = frameAboveClient();
    EXPECT_EQ(read(HasBorder), 1);

    assign(HasBorder, 0);
    EXPECT_EQ(window.style() & WS_CAPTION, static_cast<DWORD>(WS_DLGFRAME));
    EXPECT_EQ(read(HasBorder), 0);
    int withoutTitleBar = frameAboveClient();
    // The frame must shrink by at least the caption height less one pixel. With 31 px before and a
    // caption of 23, at most 31 - 23 + 1 = 9 px may remain.
    EXPECT_LE(withoutTitleBar, withTitleBar - GetSystemMetrics(SM_CYCAPTION) + 1)
        << "the frame above the client area: " << withTitleBar << " px with the title bar, " << withoutTitleBar
        << " px after HasBorderVRK := false";

    assign(HasBorder, 1);
    EXPECT_EQ(window.style() & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
    EXPECT_EQ(frameAboveClient(), withTitleBar);
}

TEST_F(WindowMethods, IsIconicReadsAndChangesTheMinimizedState) {
    // Starts from the normal state, so that the first reading has a known answer.
    ShowWindow(window.handle(), SW_SHOWNORMAL);
    EXPECT_EQ(read(IsIconicMethod), 0);
    assign(IsIconicMethod, 1);
    // Windows is asked directly as well as through the getter; otherwise a getter and a setter
    // that were wrong in the same way would agree with each other.
    EXPECT_NE(IsIconic(window.handle()), 0);
    EXPECT_EQ(read(IsIconicMethod), 1);
    assign(IsIconicMethod, 0);
    EXPECT_EQ(IsIconic(window.handle()), 0);
    EXPECT_EQ(read(IsIconicMethod), 0);
}

TEST_F(WindowMethods, IsZoomedReadsAndChangesTheMaximizedState) {
    ShowWindow(window.handle(), SW_SHOWNORMAL);
    EXPECT_EQ(read(IsZoomedMethod), 0);
    assign(IsZoomedMethod, 1);
    // As with the minimized state, the answer of Windows is checked before the getter's.
    EXPECT_NE(IsZoomed(window.handle()), 0);
    EXPECT_EQ(read(IsZoomedMethod), 1);
    assign(IsZoomedMethod, 0);
    EXPECT_EQ(IsZoomed(window.handle()), 0);
    EXPECT_EQ(read(IsZoomedMethod), 0);
}

TEST_F(WindowMethods, AssigningFalseAlwaysRestoresEvenAMaximizedWindow) {
    ShowWindow(window.handle(), SW_SHOWNORMAL);
    RECT normal;
    // The rectangle is taken before the window is first maximized; it is the place that both
    // assignments have to bring it back to.
    GetWindowRect(window.handle(), &normal);
    for (int method : {IsIconicMethod, IsZoomedMethod}) {
        SCOPED_TRACE(method == IsIconicMethod ? "IsIconicVRK := false" : "IsZoomedVRK := false");
        // Maximized again on each pass, because the pass before has restored the window. For
        // IsIconicMethod this is the telling case: the window is not minimized, yet false still
        // restores it.
        ShowWindow(window.handle(), SW_MAXIMIZE);
        ASSERT_NE(IsZoomed(window.handle()), 0);
        assign(method, 0);
        EXPECT_EQ(IsZoomed(window.handle()), 0);
        EXPECT_EQ(IsIconic(window.handle()), 0);
        RECT now;
        GetWindowRect(window.handle(), &now);
        EXPECT_TRUE(EqualRect(&now, &normal))
            << "back to " << now.left << "," << now.top << " " << now.right << "," << now.bottom;
    }
}

// The command sent to Windows, not only the state reached: Wine ends SW_SHOWNORMAL and SW_RESTORE
// in the same state, so only the command tells them apart.
TEST_F(WindowMethods, AssigningTheStateSendsItsShowCommand) {
    struct Case {
        int method;
        uint32_t value;
        int command;
        const char *name;
    };
    // 0xFFFFFF00 and 0x100 are not zero as whole words, but their lowest byte is, so both count as
    // false and send SW_RESTORE.
    const Case cases[] = {
        {IsIconicMethod, 1, SW_MINIMIZE, "IsIconicVRK := true"},
        {IsIconicMethod, 0, SW_RESTORE, "IsIconicVRK := false"},
        {IsIconicMethod, 0xFFFFFF00, SW_RESTORE, "IsIconicVRK := 0xFFFFFF00"},
        {IsZoomedMethod, 1, SW_MAXIMIZE, "IsZoomedVRK := true"},
        {IsZoomedMethod, 0, SW_RESTORE, "IsZoomedVRK := false"},
        {IsZoomedMethod, 0x100, SW_RESTORE, "IsZoomedVRK := 0x100"},
    };
    User32Recorder user32(host.module());
    ASSERT_TRUE(user32.installed());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the calls of the case before, so that the count below belongs to this assignment
        // alone.
        user32.clear();
        assign(c.method, c.value);
        // Exactly one call: the setter sends its command without first asking Windows for the
        // present state.
        ASSERT_EQ(user32.calls().size(), 1u);
        EXPECT_EQ(user32.calls()[0].function, "ShowWindow");
        EXPECT_EQ(user32.calls()[0].window, window.handle());
        EXPECT_EQ(user32.calls()[0].argument, c.command);
    }
}

TEST_F(WindowMethods, WinMenuHandleReadsAndReplacesTheMenu) {
    EXPECT_EQ(menuOf(object), 0) << "a window without a menu";
    HMENU menu = CreateMenu();
    AppendMenuA(menu, MF_STRING, 1, "File");
    // The method takes the menu handle as a 32-bit integer. The cast goes through intptr_t because
    // a pointer may only be turned into an integer type that is wide enough for it.
    call(method(WinMenuHandle).assignFunction, object, static_cast<int32_t>(reinterpret_cast<intptr_t>(menu)));
    EXPECT_EQ(GetMenu(window.handle()), menu);
    EXPECT_EQ(menuOf(object), static_cast<int32_t>(reinterpret_cast<intptr_t>(menu)));
    // Zero stands for no menu and takes the present one off the window.
    call(method(WinMenuHandle).assignFunction, object, 0);
    EXPECT_EQ(GetMenu(window.handle()), nullptr);
    EXPECT_EQ(menuOf(object), 0);
    // Windows destroys a menu together with the window it is attached to; this one has been
    // detached, so the test must do it.
    DestroyMenu(menu);
}

TEST_F(WindowMethods, BooleanArgumentCountsOnlyItsLowestByte) {
    struct Case {
        uint32_t value;
        bool isTrue;
    };
    // The value 0x80 shows that the whole lowest byte counts and not just its lowest bit, and
    // 0xFFFFFF00 that the bytes above it do not count at all.
    const Case cases[] = {{0x00000000, false},
                          {0x00000100, false},
                          {0xFFFFFF00, false},
                          {0x00000001, true},
                          {0xFFFFFF01, true},
                          {0x00000080, true}};
    for (const StyleBitCase &bit : styleBits) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << bit.name << " := 0x" << std::hex << c.value);
            // Starts from the opposite of the expected result, so a setter that did nothing would
            // fail in every case.
            window.setStyle(c.isTrue ? (window.style() & ~bit.bit) : (window.style() | bit.bit));
            assign(bit.method, c.value);
            EXPECT_EQ((window.style() & bit.bit) != 0, c.isTrue);
        }
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "IsZoomedVRK := 0x" << std::hex << c.value);
        // Back to the normal state each time; otherwise a window left maximized by one case could
        // pass for the result of the next.
        ShowWindow(window.handle(), SW_SHOWNORMAL);
        assign(IsZoomedMethod, c.value);
        EXPECT_EQ(IsZoomed(window.handle()) != 0, c.isTrue);
    }
}

TEST_F(WindowMethods, BooleanResultsAreZeroOrOne) {
    // Turns on all style bits except WS_CHILD and WS_DISABLED, so the three frame bits are set
    // among many others.
    window.setStyle(0xFFFFFFFF & ~(WS_CHILD | WS_DISABLED));
    ShowWindow(window.handle(), SW_MAXIMIZE);
    // WS_BORDER is 0x00800000, so a getter that returned the masked word itself would have a
    // lowest byte of 0. Reading exactly 1 proves that the result was made into a proper Boolean.
    for (int n : {HasMaximizeBox, HasMinimizeBox, HasBorder, IsZoomedMethod}) EXPECT_EQ(read(n), 1) << "method " << n;
}

// A window whose host object has no native window (-1): getters read false or 0, and no Windows
// function is called, so the real window keeps its state.
TEST_F(WindowMethods, WindowWithoutHandleReadsFalseAndCallsNoWindowsFunction) {
    HMENU menu = CreateMenu();
    SetMenu(window.handle(), menu);
    // With a menu, both boxes and a border, the real window would read as true or non-zero for
    // these methods, so the zeros below cannot have come from it.
    window.setStyle(window.style() | WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_BORDER);
    ShowWindow(window.handle(), SW_SHOWNORMAL);
    // Taken after ShowWindow, which may itself change the style word by making the window visible.
    DWORD style = window.style();
    HostObject none = host.newWindowWithoutHandle();

    User32Recorder user32(host.module());
    ASSERT_TRUE(user32.installed());
    for (int n : {HasMaximizeBox, HasMinimizeBox, HasBorder, IsIconicMethod, IsZoomedMethod})
        EXPECT_EQ(read(n, none), 0) << "method " << n;
    EXPECT_EQ(menuOf(none), 0);
    // Both values are assigned, since true and false take different paths in the state setters.
    for (int n : {HasMaximizeBox, HasMinimizeBox, HasBorder, IsIconicMethod, IsZoomedMethod}) {
        assign(n, 1, none);
        assign(n, 0, none);
    }
    call(method(WinMenuHandle).assignFunction, none, 0);
    // The message is put together only when the expectation fails, that is, when there is at least
    // one call, so calls()[0] exists whenever it is read.
    EXPECT_TRUE(user32.calls().empty()) << user32.calls().size() << " Windows calls, the first "
                                        << user32.calls()[0].function;
    EXPECT_EQ(window.style(), style);
    EXPECT_EQ(GetMenu(window.handle()), menu);
    EXPECT_EQ(IsZoomed(window.handle()), 0);
    EXPECT_EQ(IsIconic(window.handle()), 0);
    // The menu is detached before it is destroyed, so the window is not left holding a dead
    // handle.
    SetMenu(window.handle(), nullptr);
    DestroyMenu(menu);
}

// The handle is asked for anew at every call: the same host object may change windows.
TEST_F(WindowMethods, EachCallAsksTheHostForTheHandleAgain) {
    for (int n : {HasMaximizeBox, HasMinimizeBox, HasBorder, IsIconicMethod, IsZoomedMethod, WinMenuHandle}) {
        host.clearCalls();
        // All six getters are called through the same 32-bit result type, Boolean ones too; that
        // does no harm because the result is not looked at.
        call<int32_t>(method(n).function, object);
        call(method(n).assignFunction, object, 0);
        // One request for the getter and one for the setter. A handle remembered from an earlier
        // call would make the count smaller.
        EXPECT_EQ(host.callsOf(HostCall::REALGetWindowHandle).size(), 2u) << "method " << n;
    }
}

}  // namespace
