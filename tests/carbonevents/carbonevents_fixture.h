// The started Carbon events library, with look-ups by class record for the records a test works
// with.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "testhost/plugin_host.h"
#include "tests/support/started_plugin.h"

namespace carbonevents_test {

using namespace testhost;

constexpr const char *Plugin = "VRKCarbonEventsPlugin.dll";

// The IEEE 754 bits of a floating-point value.
constexpr uint32_t bitsOf(float value) { return std::bit_cast<uint32_t>(value); }
constexpr uint64_t bitsOf(double value) { return std::bit_cast<uint64_t>(value); }

class CarbonEvents : public testsupport::StartedPlugin {
  protected:
    CarbonEvents() : StartedPlugin(Plugin) {}

    ClassDefinition &cls(const char *name) { return host.classNamed(name); }

    // The property record of that name; a miss fails the test.
    const PropertyDefinition &property(const ClassDefinition &c, const char *name) {
        return host.property(c.name, name);
    }
    // A method record by its place in the table (1-based); a place outside the table fails the test.
    const MethodDefinition &method(const ClassDefinition &c, int n) { return host.method(c.name, n); }

    // A StandardAccessor property, read and written as the host does.
    int32_t slot(HostObject o, const ClassDefinition &c, const char *name) {
        return host.readSlot(o, c, property(c, name));
    }
    void setSlot(HostObject o, const ClassDefinition &c, const char *name, uint32_t value) {
        host.writeSlot(o, c, property(c, name), value);
    }
};

}  // namespace carbonevents_test
