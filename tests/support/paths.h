#pragma once

#include <string>

namespace testsupport {

// An expected-interface file of the test tree.
inline std::string interfaceFile(const std::string &name) { return std::string(VRK_INTERFACE_DIR) + "/" + name; }

}  // namespace testsupport
