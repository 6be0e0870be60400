// The global window functions. On Windows each gives a fixed result or does nothing.
#include "host/fixed_results.h"
#include "window/window_library.h"

// Global window functions, in registration order: GLOBAL(#, result, declaration).
#define WINDOW_GLOBALS(GLOBAL)                                           \
    GLOBAL(1, zero,    "MenuBarHeightVRK as integer")                    \
    GLOBAL(2, nothing, "HideAllFloatingWindowsVRK")                      \
    GLOBAL(3, nothing, "ShowAllFloatingWindowsVRK")                      \
    GLOBAL(4, false,   "AreFloatingWindowsVisibleVRK as boolean")        \
    GLOBAL(5, nothing, "CollapseAllWindowsVRK(collapse as boolean)")

#define DEFINE_GLOBAL(n, result, declaration) VRK_FIXED_FUNCTION(result, window_global_##n)
WINDOW_GLOBALS(DEFINE_GLOBAL)

#define GLOBAL_RECORD(n, result, declaration) {VRK_FUNCTION_WORD(result, window_global_##n), nullptr, declaration},
const MethodDefinition windowGlobalMethods[] = {WINDOW_GLOBALS(GLOBAL_RECORD)};

#undef WINDOW_GLOBALS
#undef DEFINE_GLOBAL
#undef GLOBAL_RECORD

static_assert(countOf(windowGlobalMethods) == 5);
