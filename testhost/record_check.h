// Checks that the records a plugin handed over hold together before anything reads them deeply:
// every record, table, text and function lies inside the plugin's image (functions inside its
// code), texts end inside it, a table pointer is null exactly when its count is 0, counts are
// plausible, and names and declarations are not null.
#pragma once

#include <string>
#include <vector>

#include "testhost/plugin_host.h"

namespace testhost {

// The largest count of records in one table that a plugin is believed.
inline constexpr uint32_t MaxTableCount = 4096;

// One text per fault found, in registration order; empty when the records hold together.
std::vector<std::string> checkRecords(const PluginHost &host);

}  // namespace testhost
