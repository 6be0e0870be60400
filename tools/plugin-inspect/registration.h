// What a plugin registered at start-up, as plain data: the worker process records it from the
// live test host and sends it to the inspector over a pipe (protocol.h), and every report is made
// from it.
// Texts are UTF-8 (converted from the host's code page); `line` is the record's place in the
// registered interface as testhost::describeInterface lists it, which is how notes attach.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace inspect {

struct Property {
    std::string name, type, group;
    bool hasGroup = false, assignable = false;
    std::string getter, setter;  // "standard", "function" or (setter only) "none"
    uint32_t param = 0;
    int line = -1;
    std::string note;
    bool operator==(const Property &) const = default;
};

struct Method {
    std::string declaration;
    bool callable = false, assignable = false;
    int line = -1;
    std::string note;
    bool operator==(const Method &) const = default;
};

struct Class {
    std::string name, superclass;
    bool hasSuperclass = false, extension = false, constructor = false, destructor = false;
    uint32_t dataSize = 0;
    int line = -1;
    std::string note;
    std::vector<Property> properties;
    std::vector<Method> methods;
    std::vector<std::string> events;
    bool operator==(const Class &) const = default;
};

// A host entry point the plugin asked for (count > 0), or one its notes list that it did not ask for
// here (count 0): at start-up, or on first use as the notes say where.
struct EntryRequest {
    std::string name;
    uint32_t count = 0;
    bool startUp = false;  // asked for during start-up
    std::string where;     // from the notes' entry line
    bool operator==(const EntryRequest &) const = default;
};

struct Registration {
    std::string plugin;  // the file name, as named on the command line
    uint64_t fileSize = 0;
    std::vector<uint32_t> versions;     // every RegisterPluginVersion argument, in order
    std::vector<EntryRequest> entries;  // host entry points asked for, first request first
    std::vector<Class> classes;         // classes and extensions, in registration order
    std::vector<Method> globals;
    std::vector<std::string> interfaceLines;  // the registered interface, one line per record
    std::vector<std::string> undefinedTypes;  // type names named but not defined here, in words
    // With notes, judged in the worker (testhost/notes_judgement.h): the record lines that differ
    // from the file, and what else the notes and the plugin disagree on.
    std::vector<std::string> notesDifferences, notesFindings;
    bool operator==(const Registration &) const = default;
};

}  // namespace inspect
