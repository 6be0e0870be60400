// The registered interface of a plugin as readable text, one line per record, in the order the
// plugin handed the records over; and the expected-interface files that tests compare it with.
//
//     version 6
//     class "Greeter" size=8 constructor=none destructor=own
//       property 1 "Count" type="Integer" getter=standard setter=standard param=0
//       method 2 "Close" function=same as destructor assign=none
//     extension "window" size=0 constructor=none destructor=none
//       method 1 "Collapsable as Boolean" function=own assign=none
//     global 1 "GreeterAvailable as Boolean" function=own
//
// Texts are quoted with C escapes; "null" is a null text. A function word reads "own" the first
// time the library hands that address over and "same as <place>" each later time; "none" is null,
// "standard" is StandardAccessor. Words that are always zero appear only when they are not.
//
// An expected-interface file holds the same lines, plus '#' comment lines, blank lines, and after
// " -- " on a line what the record's functions do on Windows (see Behaviour).
#pragma once

#include <string>
#include <vector>

#include "host/records.h"
#include "testhost/plugin_host.h"

namespace testhost {

// Which record a line describes.
struct RecordRef {
    enum Kind { Version, Class, Property, Method, Event, Global, OtherCall } kind = OtherCall;
    ClassDefinition *cls = nullptr;  // for Class, Property, Method, Event
    const PropertyDefinition *property = nullptr;
    const MethodDefinition *method = nullptr;  // also for Global
    int number = 0;                            // 1-based place in its table
};

struct DescribedLine {
    std::string text;
    RecordRef record;
};

// Everything the plugin called in the host, from its call number `firstCall` on, as lines.
std::vector<DescribedLine> describeInterface(const PluginHost &host, size_t firstCall = 0);
// Gives a registration the lines of the start it was made from, and each record its line.
void numberLines(Registration &r, const std::vector<DescribedLine> &lines);
std::string joinLines(const std::vector<DescribedLine> &lines);

struct ExpectedLine {
    std::string text;  // the registration, compared with the described line
    std::string note;  // after " -- ": what the functions do on Windows; may be empty
    int lineNumber;    // in the file
};

// `entry "REALUnlockString" -- Close and the destructor`: a host entry point the plugin may ask for,
// at start-up or on first use, and where it does.
struct ExpectedEntry {
    std::string name, where;
    int lineNumber;
};

// `uses "OtherClass" from OtherPlugin`: a type name its declarations use that another plugin
// defines.
struct ExpectedUse {
    std::string type, plugin;
    int lineNumber;
};

// A whole expected-interface file: the record lines, and the entry and uses lines, each kind in
// the file's order, wherever they stand.
struct ExpectedInterface {
    std::string file;  // as named, for messages
    std::vector<ExpectedLine> lines;
    std::vector<ExpectedEntry> entries;
    std::vector<ExpectedUse> uses;
};

// Reads an expected-interface file; `error` is set when it cannot be read, or when an entry or
// uses line is not in its form ("<file>:<line>: ...").
ExpectedInterface readExpectedInterfaceFile(const std::string &path, std::string &error);
// Its record lines alone.
std::vector<ExpectedLine> readExpectedInterface(const std::string &path, std::string &error);
std::string joinLines(const std::vector<ExpectedLine> &lines);
std::string joinLines(const std::vector<std::string> &lines);  // findings, problems

// Every line where an expected-interface file and what the plugin registered differ, each
// `<file>:<line>: the file says "..."; the plugin registered "..."` (or "no such line", or
// "nothing more"), `<file>:<line>: before this line, the plugin registered "..."`, or `<file>: the
// file ends; the plugin registered "..."`; empty when they agree. The two sides are aligned on the
// lines they share, so a line left out or added is named alone.
std::vector<std::string> interfaceDifferences(const std::string &file, const std::vector<ExpectedLine> &expected,
                                              const std::vector<DescribedLine> &described);

// What a record's functions do on Windows, from a note:
//   "returns false", "returns true", "returns nil", "returns 0.0", "returns N", "does nothing",
//   or "no function" (a method record whose function word is null),
//   optionally followed by "; assignment does nothing" (for a record with an assignment function),
//   or "acts: <text>" for real Windows behaviour that the fixed-result sweep leaves alone.
struct Behaviour {
    enum Reading {
        Unknown,
        Acts,
        ReturnsFalse,
        ReturnsTrue,
        ReturnsNil,
        ReturnsZeroPoint,
        ReturnsInteger,
        DoesNothing,
        NoFunction
    } reading = Unknown;
    int32_t integer = 0;  // for ReturnsInteger
    bool assignmentDoesNothing = false;
};
// Parses a note; `error` names what could not be read.
Behaviour parseBehaviour(const std::string &note, std::string &error);

}  // namespace testhost
