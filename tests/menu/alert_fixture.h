// A started menu plugin and one fresh StandardAlertVRK instance, with its properties reached by
// name through the registered property table, the way the host reaches them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "testhost/plugin_host.h"
#include "tests/support/started_plugin.h"

namespace menutest {

class AlertTest : public testsupport::StartedPlugin {
  protected:
    AlertTest() : StartedPlugin("VRKMenuPlugin.dll") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartedPlugin::SetUp());
        alert = host.newInstance("StandardAlertVRK");
    }

    ClassDefinition &alertClass() { return host.classNamed("StandardAlertVRK"); }

    // A miss fails the test: writing through a wrong record would hand the plugin garbage for a
    // string.
    const PropertyDefinition &property(const char *name) { return host.property("StandardAlertVRK", name); }

    void set(const char *name, uint32_t value) { host.writeSlot(alert, alertClass(), property(name), value); }
    int32_t get(const char *name) { return host.readSlot(alert, alertClass(), property(name)); }

    // Stores a new host string (one reference, held by the alert from now on) in a String slot.
    HostString setText(const char *name, std::string_view text) {
        HostString s = host.newString(text);
        setString(name, s);
        return s;
    }
    void setString(const char *name, HostString s) { set(name, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(s))); }
    HostString getString(const char *name) {
        return reinterpret_cast<HostString>(static_cast<uintptr_t>(static_cast<uint32_t>(get(name))));
    }

    void run() { testhost::call(host.method("StandardAlertVRK", "Run").function, alert); }
    void close() { testhost::call(host.method("StandardAlertVRK", "Close").function, alert); }

    HostObject alert = nullptr;
};

}  // namespace menutest
