// A plugin loaded into the test host and started, for a test that works with its records. Every
// test ends by reporting whatever the host found wrong, every reference lost included, each at the
// line of the test's host call where it was found; a test that expects a problem takes it with
// host.takeProblems().
//
//     class WindowMethods : public testsupport::StartedPlugin {
//     protected:
//         WindowMethods() : StartedPlugin("VRKWindowPlugin.dll") {}
//     };
//
// A fixture that does more before each test calls StartedPlugin::SetUp() first, through
// ASSERT_NO_FATAL_FAILURE, so that a plugin that did not load stops the test there.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "testhost/plugin_host.h"

namespace testsupport {

class StartedPlugin : public ::testing::Test {
  protected:
    explicit StartedPlugin(const std::string &dll) : host(dll) {}

    void SetUp() override {
        ASSERT_TRUE(host.loaded()) << host.loadError();
        host.start();
    }
    void TearDown() override {
        host.checkReferences();
        for (const testhost::StepProblem &p : host.problemsAtSteps())
            ADD_FAILURE_AT(p.file.c_str(), p.line) << "host: " << p.text;
    }

    testhost::PluginHost host;
};

}  // namespace testsupport
