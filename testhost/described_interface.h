// The registered interface of a plugin as readable text, one line per record, in the order the
// plugin handed the records over.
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
// A notes file (notes_file.h) holds the same lines, with a note on what each record's functions do.
#pragma once

#include <string>
#include <string_view>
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
std::string joinLines(const std::vector<std::string> &lines);  // findings, problems
// A text in quotes as the lines quote it: C escapes for a quote, a backslash and every byte
// outside printable ASCII ("milk\x0Aeggs").
std::string quotedText(std::string_view text);

}  // namespace testhost
