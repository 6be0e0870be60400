// The host entry points the menu library calls besides "RegisterPluginVersion".
#include "host/wrappers.h"

VRK_HOST_WRAPPER(PluginRegisterClass)
VRK_HOST_WRAPPER(PluginRegisterClassExtension)
VRK_HOST_WRAPPER(REALUnlockString)
