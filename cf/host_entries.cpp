// The host entry points the CF library calls besides "RegisterPluginVersion": only the two that
// hand its records over.
#include "host/wrappers.h"

VRK_HOST_WRAPPER(PluginRegisterClass)
VRK_HOST_WRAPPER(PluginRegisterMethod)
