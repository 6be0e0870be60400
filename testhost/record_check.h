// The one judgement of whether the records a plugin handed over make a valid plugin. The test host
// runs it after every start and notes each fault among its problems; plugin-inspect refuses the
// plugin with the same words (exit 7). It has two steps, each a list of checks:
//
// Readable (on the live records, before anything reads them deeply): every record, table, text and
// function lies inside the plugin's image (functions inside its code), texts end inside it, a table
// pointer is null exactly when its count is 0, counts are at most MaxTableCount, names,
// declarations and required functions are not null.
//
// Consistent (on the records as plain data, once all are readable):
//   the record version    announced once, and as RecordVersion
//   names                 every class and extension has one
//   classes               none registered twice (names compared without regard to ASCII case),
//                         dataSize at most MaxDataSize
//   superclasses          named, registered by the plugin or a host class, handed over before
//                         their subclasses, and without loops
//   texts                 no empty property name or type; every method, event and global
//                         declaration there and readable by its grammar (declaration.h)
//
// Every check is at most n log n in the number of records, however deep the class tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testhost/plugin_host.h"
#include "testhost/registration_model.h"

namespace testhost {

// How every fault is introduced when it is reported, by the test host and by plugin-inspect.
inline constexpr const char *RecordsDoNotHoldTogether = "records do not hold together: ";

// The largest count of records in one table that a plugin is believed.
inline constexpr uint32_t MaxTableCount = 4096;
// More plugin data per instance than any class of this host could sensibly want.
inline constexpr uint32_t MaxDataSize = 1u << 20;
// Host classes a plugin class may name as its superclass besides its own classes; the host
// classes a plugin extends count as well.
inline constexpr const char *KnownHostClasses[] = {"Object", "window", "application", "PopupMenu"};

// The records one start handed over, as the host took them.
struct StartRecords {
    std::vector<uint32_t> versions;  // every RegisterPluginVersion argument, in order
    std::vector<RegisteredClass> classes;
    std::vector<const MethodDefinition *> globals;
};

// One text per fault, check by check; empty when the records pass.
std::vector<std::string> unreadableRecords(const PluginHost &host, const StartRecords &records);
std::vector<std::string> inconsistentRecords(const Registration &registration);

// Readable records as plain data, each text converted by `convert` (versions, classes, globals).
Registration registrationOf(const StartRecords &records, const TextConversion &convert);

// A declaration of the given kind ("method", "event", "global") as the grammar reads it; a
// property's, from its name and type.
Registration::Declared declaredAs(const std::string &kind, const std::string &declaration);
Registration::Declared propertyDeclared(const std::string &name, const std::string &type);

// Both steps: the faults that make the records unreadable, or else those that make them
// inconsistent.
struct RecordCheck {
    std::vector<std::string> unreadable, inconsistent;
    Registration registration;  // when readable, with its undefinedTypes
    std::vector<std::string> faults() const { return unreadable.empty() ? inconsistent : unreadable; }
};
RecordCheck checkRecords(const PluginHost &host, const StartRecords &records, const TextConversion &convert);

// Class names are compared as the language compares names: without regard to ASCII case.
std::string foldedClassName(std::string name);

// A type name in a property or a readable declaration that is neither a known type name
// (declaration.h), nor a class the plugin registers, nor a host class: most likely a class of
// another plugin, or a misspelling. Each name once, where it is first named, in registration order.
struct UndefinedType {
    std::string type, where;
    std::string nearest;  // the defined name it most likely means; empty when none is near
    int line = -1;        // the record's line in the registered interface (Registration's `line`)
};
std::vector<UndefinedType> undefinedTypes(const Registration &registration);
// `"Integr" (first named in global method 1) is named but not defined here: did you mean "Integer"?`
std::string describeUndefinedType(const UndefinedType &u);

}  // namespace testhost
