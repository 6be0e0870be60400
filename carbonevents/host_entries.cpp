// The host entry points the Carbon events library calls besides "RegisterPluginVersion".
#include "host/wrappers.h"

VRK_HOST_WRAPPER(PluginRegisterClass)
VRK_HOST_WRAPPER(REALUnlockObject)
