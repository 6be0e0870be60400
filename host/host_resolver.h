// The function through which a plugin finds the host's entry points, shared by the binding compiled
// into every plugin and by anything that plays the host.
#pragma once

// Maps the name of a host entry point to its address, or null when the host has none.
using HostResolver = void *(*)(const char *name);
