// The consistency findings of a registration as the worker reported it: the test host's checks
// (testhost/record_check.h), on the texts in UTF-8.
#pragma once

#include <string>
#include <vector>

#include "tools/plugin-inspect/registration.h"

namespace inspect {

// One line per finding; empty when all holds together.
std::vector<std::string> findings(const Registration &r);

}  // namespace inspect
