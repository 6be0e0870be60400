// What a plugin registered at one start, as plain data: what the record checks, the notes
// judgement and the reports read. A null text is empty here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testhost {

struct CheckedProperty {
    std::string name, type;
    bool operator==(const CheckedProperty &) const = default;
};
struct CheckedClass {
    std::string name, superclass;
    bool hasSuperclass = false, extension = false;
    uint32_t dataSize = 0;
    std::vector<CheckedProperty> properties;
    std::vector<std::string> methods, events;  // declarations
    bool operator==(const CheckedClass &) const = default;
};
struct CheckedRegistration {
    std::vector<uint32_t> versions;
    std::vector<CheckedClass> classes;  // classes and extensions, in registration order
    std::vector<std::string> globals;   // declarations
    bool operator==(const CheckedRegistration &) const = default;
};

}  // namespace testhost
