// What the menu library hands to the host at start-up. Writable: the host writes dataOffset into
// each record when it takes it.
#pragma once

#include "host/records.h"

// StandardAlertVRK: the alert that shows a real message box.
extern ClassDefinition standardAlertClass;

// MenuVRK and MenuBarVRK: the menu interface, with fixed results on Windows.
extern ClassDefinition menuClass;
extern ClassDefinition menuBarClass;

// The extensions of the host classes "PopupMenu" and "application": one method each.
extern ClassDefinition popupMenuExtension;
extern ClassDefinition applicationExtension;
