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

#include "testhost/declaration.h"

namespace testhost {

struct Registration {
    // A member's declaration as the grammar reads it (declaration.h): its kind ("method",
    // "property", "event" or "global"), name, parameters and result type (empty: none), and where
    // in the text each type begins (parameters' first, then the result's; in characters, so that
    // a page can link each type where it stands). A property's is its name and type. Not valid:
    // the text does not read by the grammar, and the record check says where.
    struct Declared {
        std::string kind, name;
        std::vector<Parameter> parameters;
        std::string result;
        std::vector<uint32_t> typesAt;
        bool valid = false;
        bool operator==(const Declared &) const = default;
    };
    struct Property {
        std::string name, type, group;
        bool hasGroup = false, assignable = false;
        std::string getter, setter;  // "standard", "function" or "none"
        uint32_t param = 0;
        Declared declared;
        int line = -1;
        std::string note;  // from a notes file, by plugin-inspect
        bool operator==(const Property &) const = default;
    };
    struct Method {
        std::string declaration;
        bool callable = false, assignable = false;
        Declared declared;
        int line = -1;
        std::string note;
        bool operator==(const Method &) const = default;
    };
    struct Event {
        std::string declaration;
        Declared declared;
        int line = -1;
        std::string note;
        bool operator==(const Event &) const = default;
    };
    struct Class {
        std::string name, superclass;
        bool hasSuperclass = false, extension = false, constructor = false, destructor = false;
        uint32_t dataSize = 0;
        int line = -1;
        std::string note;
        std::vector<Property> properties;
        std::vector<Method> methods;
        std::vector<Event> events;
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

    std::string plugin;     // the file name
    std::string notesFile;  // the notes file's name, once plugin-inspect added its notes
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
