// The extension of the host class "window".
//
// Twenty-one methods keep the declarations the same window interface has on another platform and
// give a fixed result on Windows. Six act on the real window behind a host window: three frame
// style bits, the minimized and maximized states, and the menu.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "host/binding.h"
#include "host/fixed_results.h"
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

// ---- "window" methods 22-24: the frame style bits --------------------------------------------

static bool hasMaximizeBox(HostObject window) { return frameStyleBit(window, WS_MAXIMIZEBOX); }
static void setHasMaximizeBox(HostObject window, BooleanArgument value) { setFrameStyleBit(window, WS_MAXIMIZEBOX, value); }

static bool hasMinimizeBox(HostObject window) { return frameStyleBit(window, WS_MINIMIZEBOX); }
static void setHasMinimizeBox(HostObject window, BooleanArgument value) { setFrameStyleBit(window, WS_MINIMIZEBOX, value); }

static bool hasBorder(HostObject window) { return frameStyleBit(window, WS_BORDER); }
static void setHasBorder(HostObject window, BooleanArgument value) { setFrameStyleBit(window, WS_BORDER, value); }

// ---- "window" methods 25-26: minimized and maximized ------------------------------------------

static bool isIconic(HostObject window) {
    int32_t handle = host::REALGetWindowHandle(window);
    return handle != NoWindow && IsIconic(asHandle(handle)) != 0;
}
static void setIsIconic(HostObject window, BooleanArgument value) { showWindowState(window, value, SW_MINIMIZE); }

static bool isZoomed(HostObject window) {
    int32_t handle = host::REALGetWindowHandle(window);
    return handle != NoWindow && IsZoomed(asHandle(handle)) != 0;
}
static void setIsZoomed(HostObject window, BooleanArgument value) { showWindowState(window, value, SW_MAXIMIZE); }

// ---- "window" method 27: the menu handle ------------------------------------------------------

static int32_t menuHandle(HostObject window) {
    int32_t handle = host::REALGetWindowHandle(window);
    if (handle == NoWindow) return 0;
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(GetMenu(asHandle(handle))));
}

// The assigned integer is the menu handle, passed on unchanged; 0 removes the window's menu.
static void setMenuHandle(HostObject window, int32_t menu) {
    int32_t handle = host::REALGetWindowHandle(window);
    if (handle == NoWindow) return;
    SetMenu(asHandle(handle), reinterpret_cast<HMENU>(static_cast<intptr_t>(menu)));
}

}  // extern "C"

// "window" methods, in registration order.
//   FIXED(#, reading, assignment, declaration): the fixed result word of each function
//   REAL(#, reading, assignment, declaration):  the functions above
#define WINDOW_METHODS(FIXED, REAL)                                                                  \
    FIXED( 1, false,   none,    "CollapsableVRK as Boolean")                                         \
    FIXED( 2, false,   nothing, "ModifiedVRK as Boolean")                                            \
    FIXED( 3, false,   nothing, "CollapsedVRK as Boolean")                                           \
    FIXED( 4, false,   nothing, "InWindowMenuVRK as Boolean")                                        \
    FIXED( 5, false,   nothing, "HasCloseBoxVRK as Boolean")                                         \
    FIXED( 6, false,   nothing, "HasHorizontalZoomButtonVRK as Boolean")                             \
    FIXED( 7, false,   nothing, "HasVerticalZoomButtonVRK as Boolean")                               \
    FIXED( 8, false,   nothing, "HasCollapseBoxVRK as Boolean")                                      \
    FIXED( 9, false,   nothing, "IsResizeableVRK as Boolean")                                        \
    FIXED(10, false,   nothing, "HasNoShadowVRK as Boolean")                                         \
    FIXED(11, false,   nothing, "HasToolbarButtonVRK as Boolean")                                    \
    FIXED(12, false,   nothing, "HasSideTitlebarVRK as Boolean")                                     \
    FIXED(13, false,   nothing, "CanLiveResizeVRK as Boolean")                                       \
    FIXED(14, false,   nothing, "IgnoreClicksVRK as Boolean")                                        \
    FIXED(15, false,   nothing, "HideOnSuspendVRK as Boolean")                                       \
    FIXED(16, false,   nothing, "HideOnFullScreenVRK as Boolean")                                    \
    FIXED(17, nothing, none,    "RemoveWindowProxyIconVRK")                                          \
    FIXED(18, nil,     nothing, "WindowProxyIconFileVRK as folderitem")                              \
    FIXED(19, nothing, none,    "SetWindowProxyIconVRK(type as string,creator as string)")           \
    FIXED(20, nothing, none,    "SmoothResizeVRK(width as integer,height as integer)")               \
    FIXED(21, false,   nothing, "IsZoomedMacVRK as boolean")                                         \
    REAL (22, hasMaximizeBox, setHasMaximizeBox, "HasMaximizeBoxVRK as Boolean")                     \
    REAL (23, hasMinimizeBox, setHasMinimizeBox, "HasMinimizeBoxVRK as Boolean")                     \
    REAL (24, hasBorder,      setHasBorder,      "HasBorderVRK as Boolean")                          \
    REAL (25, isIconic,       setIsIconic,       "IsIconicVRK as Boolean")                           \
    REAL (26, isZoomed,       setIsZoomed,       "IsZoomedVRK as Boolean")                           \
    REAL (27, menuHandle,     setMenuHandle,     "WinMenuHandleVRK as integer")

#define DEFINE_FIXED(n, reading, assignment, declaration) \
    VRK_FIXED_FUNCTION(reading, window_method_##n)        \
    VRK_FIXED_FUNCTION(assignment, window_method_##n##_assign)
#define NO_DEFINITION(n, reading, assignment, declaration)
WINDOW_METHODS(DEFINE_FIXED, NO_DEFINITION)

#define FIXED_RECORD(n, reading, assignment, declaration)                               \
    {VRK_FUNCTION_WORD(reading, window_method_##n),                                     \
     VRK_FUNCTION_WORD(assignment, window_method_##n##_assign), declaration},
#define REAL_RECORD(n, reading, assignment, declaration) \
    {VRK_FUNCTION(reading), VRK_FUNCTION(assignment), declaration},
static const MethodDefinition windowMethods[] = {WINDOW_METHODS(FIXED_RECORD, REAL_RECORD)};

#undef WINDOW_METHODS
#undef DEFINE_FIXED
#undef NO_DEFINITION
#undef FIXED_RECORD
#undef REAL_RECORD

static_assert(countOf(windowMethods) == 27);

// Writable: the host writes dataOffset into the record when it takes it.
ClassDefinition windowExtension = {
    .version = RecordVersion,
    .name = "window",
    .methods = windowMethods,
    .methodCount = countOf(windowMethods),
};
