// A small plugin of someone else's: one global method, "Greet(times as integer)", that writes a
// greeting to the host's log, through "HostLogMessage", an entry point that hosts offer beside
// the registering ones. A host without that entry gets no greeting and no fault.
#include "host/host_resolver.h"
#include "host/records.h"

namespace {

HostResolver resolver = nullptr;

using RegisterMethod = void (*)(const MethodDefinition *);
using LogMessage = void (*)(const char *text);

// "Greet(times as integer)": asks for the log entry at each call, so that a host that gains it
// later is heard.
extern "C" void greet(int32_t times) {
    auto log = reinterpret_cast<LogMessage>(resolver ? resolver("HostLogMessage") : nullptr);
    for (int32_t i = 0; log && i < times; ++i) log("hello from the greeter");
}

const MethodDefinition greetMethod = {VRK_FUNCTION(greet), nullptr, "Greet(times as integer)"};

}  // namespace

extern "C" __declspec(dllexport) void REALPluginMain(HostResolver hostResolver) {
    resolver = hostResolver;
    if (!resolver) return;
    if (auto registerMethod = reinterpret_cast<RegisterMethod>(resolver("PluginRegisterMethod")))
        registerMethod(&greetMethod);
}
