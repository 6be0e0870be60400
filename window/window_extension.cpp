// The extension of the host class "window".
//
// Twenty-one methods keep the declarations the same window interface has on another platform and
// give a fixed result on Windows. Six act on the real window behind a host window: three frame
// style bits, the minimized and maximized states, and the menu.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "host/binding.h"
#include "host/rows.h"
#include "window/window_library.h"

namespace {

// What the host answers for a window that has no native window.
constexpr int32_t NoWindow = -1;

// Every window function asks the host for the handle anew at each call. Any answer but NoWindow,
// 0 included, goes to Windows unchanged.
HWND asHandle(int32_t handle) { return reinterpret_cast<HWND>(static_cast<intptr_t>(handle)); }

bool frameStyleBit(HostObject window, DWORD bit) {
    int32_t handle = host::REALGetWindowHandle(window);
    if (handle == NoWindow) return false;
    return (static_cast<DWORD>(GetWindowLongA(asHandle(handle), GWL_STYLE)) & bit) != 0;
}

// Reads the style word, sets or clears one bit and writes the word back, even when the bit already
// had that value. Asks Windows for no redraw or re-measure of the frame.
void setFrameStyleBit(HostObject window, DWORD bit, BooleanArgument value) {
    int32_t handle = host::REALGetWindowHandle(window);
    if (handle == NoWindow) return;
    HWND hwnd = asHandle(handle);
    DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    style = isTrue(value) ? (style | bit) : (style & ~bit);
    SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(style));
}

// Assigning true shows the window with `trueCommand`; false always restores it, whatever its state.
void showWindowState(HostObject window, BooleanArgument value, int trueCommand) {
    int32_t handle = host::REALGetWindowHandle(window);
    if (handle == NoWindow) return;
    ShowWindow(asHandle(handle), isTrue(value) ? trueCommand : SW_RESTORE);
}

}  // namespace

extern "C" {

// ---- "window" methods 22 to 24: HasMaximizeBoxVRK, HasMinimizeBoxVRK, HasBorderVRK -------------
// Reading answers whether the frame style bit is set; assigning sets or clears it.

static bool window_method_22(HostObject window) { return frameStyleBit(window, WS_MAXIMIZEBOX); }
static void window_method_22_assign(HostObject window, BooleanArgument value) {
    setFrameStyleBit(window, WS_MAXIMIZEBOX, value);
}

static bool window_method_23(HostObject window) { return frameStyleBit(window, WS_MINIMIZEBOX); }
static void window_method_23_assign(HostObject window, BooleanArgument value) {
    setFrameStyleBit(window, WS_MINIMIZEBOX, value);
}

static bool window_method_24(HostObject window) { return frameStyleBit(window, WS_BORDER); }
static void window_method_24_assign(HostObject window, BooleanArgument value) {
    setFrameStyleBit(window, WS_BORDER, value);
}

// ---- "window" methods 25 and 26: IsIconicVRK, IsZoomedVRK -------------------------------------
// Reading asks Windows whether the window is minimized (maximized); assigning true minimizes
// (maximizes) it, assigning false restores it.

static bool window_method_25(HostObject window) {
    int32_t handle = host::REALGetWindowHandle(window);
    return handle != NoWindow && IsIconic(asHandle(handle)) != 0;
}
static void window_method_25_assign(HostObject window, BooleanArgument value) {
    showWindowState(window, value, SW_MINIMIZE);
}

static bool window_method_26(HostObject window) {
    int32_t handle = host::REALGetWindowHandle(window);
    return handle != NoWindow && IsZoomed(asHandle(handle)) != 0;
}
static void window_method_26_assign(HostObject window, BooleanArgument value) {
    showWindowState(window, value, SW_MAXIMIZE);
}

// ---- "window" method 27: WinMenuHandleVRK -------------------------------------------------------
// Reading gives the window's menu handle, 0 when it has none or there is no native window.

static int32_t window_method_27(HostObject window) {
    int32_t handle = host::REALGetWindowHandle(window);
    if (handle == NoWindow) return 0;
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(GetMenu(asHandle(handle))));
}

// The assigned integer is the menu handle, passed on unchanged; 0 removes the window's menu.
static void window_method_27_assign(HostObject window, int32_t menu) {
    int32_t handle = host::REALGetWindowHandle(window);
    if (handle == NoWindow) return;
    SetMenu(asHandle(handle), reinterpret_cast<HMENU>(static_cast<intptr_t>(menu)));
}

}  // extern "C"

// clang-format off
// "window" methods, in registration order.
#define WINDOW_METHODS(METHOD, cls)                                                              \
    METHOD(cls,  1, false,   none,    "CollapsableVRK as Boolean")                               \
    METHOD(cls,  2, false,   nothing, "ModifiedVRK as Boolean")                                  \
    METHOD(cls,  3, false,   nothing, "CollapsedVRK as Boolean")                                 \
    METHOD(cls,  4, false,   nothing, "InWindowMenuVRK as Boolean")                              \
    METHOD(cls,  5, false,   nothing, "HasCloseBoxVRK as Boolean")                               \
    METHOD(cls,  6, false,   nothing, "HasHorizontalZoomButtonVRK as Boolean")                   \
    METHOD(cls,  7, false,   nothing, "HasVerticalZoomButtonVRK as Boolean")                     \
    METHOD(cls,  8, false,   nothing, "HasCollapseBoxVRK as Boolean")                            \
    METHOD(cls,  9, false,   nothing, "IsResizeableVRK as Boolean")                              \
    METHOD(cls, 10, false,   nothing, "HasNoShadowVRK as Boolean")                               \
    METHOD(cls, 11, false,   nothing, "HasToolbarButtonVRK as Boolean")                          \
    METHOD(cls, 12, false,   nothing, "HasSideTitlebarVRK as Boolean")                           \
    METHOD(cls, 13, false,   nothing, "CanLiveResizeVRK as Boolean")                             \
    METHOD(cls, 14, false,   nothing, "IgnoreClicksVRK as Boolean")                              \
    METHOD(cls, 15, false,   nothing, "HideOnSuspendVRK as Boolean")                             \
    METHOD(cls, 16, false,   nothing, "HideOnFullScreenVRK as Boolean")                          \
    METHOD(cls, 17, nothing, none,    "RemoveWindowProxyIconVRK")                                \
    METHOD(cls, 18, nil,     nothing, "WindowProxyIconFileVRK as folderitem")                    \
    METHOD(cls, 19, nothing, none,    "SetWindowProxyIconVRK(type as string,creator as string)") \
    METHOD(cls, 20, nothing, none,    "SmoothResizeVRK(width as integer,height as integer)")     \
    METHOD(cls, 21, false,   nothing, "IsZoomedMacVRK as boolean")                               \
    METHOD(cls, 22, written, written, "HasMaximizeBoxVRK as Boolean")                            \
    METHOD(cls, 23, written, written, "HasMinimizeBoxVRK as Boolean")                            \
    METHOD(cls, 24, written, written, "HasBorderVRK as Boolean")                                 \
    METHOD(cls, 25, written, written, "IsIconicVRK as Boolean")                                  \
    METHOD(cls, 26, written, written, "IsZoomedVRK as Boolean")                                  \
    METHOD(cls, 27, written, written, "WinMenuHandleVRK as integer")
// clang-format on

WINDOW_METHODS(VRK_METHOD_FUNCTIONS, window)
static const MethodDefinition windowMethods[] = {WINDOW_METHODS(VRK_METHOD_RECORD, window)};
static_assert(countOf(windowMethods) == 27);

// Writable: the host writes dataOffset into the record when it takes it.
ClassDefinition windowExtension = {
    .version = RecordVersion,
    .name = "window",
    .methods = windowMethods,
    .methodCount = countOf(windowMethods),
};
