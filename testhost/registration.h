// What a plugin registered at one start, as plain data: made once, by PluginHost::start(), from
// the records that start handed over. The record checks, the notes judgement, plugin-inspect's
// worker (which sends it over its pipe) and every report read it.
//
// Texts are the plugin's 8-bit texts as they are, or converted as the host was told
// (PluginHost::convertTexts; plugin-inspect's worker gives them as UTF-8); a null text is empty
// here. `line` is the record's place in the registered interface as describeInterface lists it,
// which is how notes attach.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testhost {

struct Registration {
    struct Property {
        std::string name, type, group;
        bool hasGroup = false, assignable = false;
        std::string getter, setter;  // "standard", "function" or "none"
        uint32_t param = 0;
        int line = -1;
        std::string note;  // from a notes file, by plugin-inspect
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
        std::vector<std::string> events;  // declarations
        bool operator==(const Class &) const = default;
    };
    // A host entry point the plugin asked for (count > 0), or one its notes list that it did not
    // ask for there (count 0): at start-up, or on first use, as the notes say where.
    struct Entry {
        std::string name;
        uint32_t count = 0;
        bool startUp = false;
        std::string where;  // from the notes' entry line
        bool operator==(const Entry &) const = default;
    };

    std::string plugin;  // the file name
    uint64_t fileSize = 0;
    std::vector<uint32_t> versions;  // every RegisterPluginVersion argument, in order
    std::vector<Entry> entries;      // host entry points asked for, first request first
    std::vector<Class> classes;      // classes and extensions, in registration order
    std::vector<Method> globals;
    std::vector<std::string> interfaceLines;  // the registered interface, one line per record
    // The judgements of it, in words: records that do not hold together (record_check.h), type
    // names named but not defined here; with notes, the record lines that differ from the file,
    // and what else the notes and the plugin disagree on (notes_judgement.h).
    std::vector<std::string> inconsistencies, undefinedTypes, notesDifferences, notesFindings;
    bool operator==(const Registration &) const = default;
};

}  // namespace testhost
