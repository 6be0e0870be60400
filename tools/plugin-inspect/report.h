// What a plugin registered at start-up, as plugin-inspect prints it: plain text, JSON, or a
// Markdown reference page.
#pragma once

#include <string>
#include <vector>

#include "testhost/interface_text.h"
#include "testhost/plugin_host.h"

namespace inspect {

// What a function does on Windows, per record line of the registered interface (from an
// expected-interface file); empty where nothing is known.
struct Notes {
    std::vector<std::string> byLine;  // parallel to testhost::describeInterface(host)
};

enum class Format { Text, Json, Markdown, Summary };

// Summary is one line: the plugin's name and file size, and how much it registered.
std::string report(const std::string &pluginName, const testhost::PluginHost &host, const Notes &notes,
                   Format format);

}  // namespace inspect
