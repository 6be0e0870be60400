// Records of a made-up registration, for the tests that carry one over the pipe or into a report:
// each member with its declaration read by the grammar, as PluginHost::start() makes them. A test
// sets what else it needs by name, so a field added to a record changes none of them.
#pragma once

#include <string>

#include "testhost/record_check.h"
#include "testhost/registration_model.h"

namespace testhost::samples {

// A callable member (kind "method", "global" or "event" for events()).
inline Registration::Method method(const std::string &declaration, const char *kind = "method") {
    Registration::Method m;
    m.declaration = declaration;
    m.callable = true;
    m.declared = declaredAs(kind, declaration);
    return m;
}

// An assignable property in a slot of its own (standard accessors).
inline Registration::Property property(const std::string &name, const std::string &type) {
    Registration::Property p;
    p.name = name;
    p.type = type;
    p.assignable = true;
    p.getter = p.setter = "standard";
    p.declared = propertyDeclared(name, type);
    return p;
}

inline Registration::Event event(const std::string &declaration) {
    Registration::Event e;
    e.declaration = declaration;
    e.declared = declaredAs("event", declaration);
    return e;
}

inline Registration::Entry entry(const std::string &name, uint32_t count, bool startUp, const std::string &where) {
    Registration::Entry e;
    e.name = name;
    e.count = count;
    e.startUp = startUp;
    e.where = where;
    return e;
}

}  // namespace testhost::samples
