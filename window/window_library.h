// What the window library hands to the host at start-up.
#pragma once

#include "host/records.h"

// The extension of the host class "window": 27 methods, nothing else.
extern ClassDefinition windowExtension;

// The global window functions, in registration order.
extern const MethodDefinition windowGlobals[5];
