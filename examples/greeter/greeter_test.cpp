// The greeter plugin in the test host, with "HostLogMessage", an entry point the test host does
// not play by itself, given by the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testhost/plugin_host.h"

namespace {

TEST(Greeter, GreetWritesToTheLogEntryTheTestGives) {
    testhost::PluginHost host("GreeterPlugin.dll");
    ASSERT_TRUE(host.loaded()) << host.loadError();
    std::vector<std::string> log;
    host.provide<void(const char *)>("HostLogMessage", [&](const char *text) { log.push_back(text); });
    host.start();

    testhost::call(host.globalMethod("Greet").function, 2);

    EXPECT_EQ(log, (std::vector<std::string>{"hello from the greeter", "hello from the greeter"}));
    ASSERT_EQ(host.callsTo("HostLogMessage").size(), 2u);
    EXPECT_EQ(host.callsTo("HostLogMessage")[0].kind, testhost::HostCall::Provided);
    EXPECT_TRUE(host.problems().empty());
}

TEST(Greeter, GreetIsSilentWhereTheHostLacksTheLogEntry) {
    testhost::PluginHost host("GreeterPlugin.dll");
    host.start();
    testhost::call(host.globalMethod("Greet").function, 2);
    EXPECT_EQ(host.resolver().requests("HostLogMessage"), 1);
    EXPECT_TRUE(host.callsTo("HostLogMessage").empty());
}

}  // namespace
