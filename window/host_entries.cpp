// The host entry points the window library calls besides "RegisterPluginVersion".
#include "host/wrappers.h"

VRK_HOST_WRAPPER(PluginRegisterClassExtension)
VRK_HOST_WRAPPER(PluginRegisterMethod)
VRK_HOST_WRAPPER(REALGetWindowHandle)
