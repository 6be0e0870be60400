// The global window functions. On Windows each gives a fixed result or does nothing.
#include "host/rows.h"
#include "window/window_library.h"

// clang-format off
// Global window functions, in registration order.
#define WINDOW_GLOBALS(GLOBAL, cls)                                       \
    GLOBAL(cls, 1, zero,    "MenuBarHeightVRK as integer")                \
    GLOBAL(cls, 2, nothing, "HideAllFloatingWindowsVRK")                  \
    GLOBAL(cls, 3, nothing, "ShowAllFloatingWindowsVRK")                  \
    GLOBAL(cls, 4, false,   "AreFloatingWindowsVisibleVRK as boolean")    \
    GLOBAL(cls, 5, nothing, "CollapseAllWindowsVRK(collapse as boolean)")
// clang-format on

WINDOW_GLOBALS(VRK_GLOBAL_FUNCTIONS, window)
const MethodDefinition windowGlobals[] = {WINDOW_GLOBALS(VRK_GLOBAL_RECORD, window)};
static_assert(countOf(windowGlobals) == 5);
