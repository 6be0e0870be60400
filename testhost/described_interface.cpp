/*
 * Turns the calls a plugin made in the host into lines of text, and ties such lines back to the
 * records of a Registration. describeInterface goes through the calls in order and takes each
 * class or global method from the host's lists by a running index, while one FunctionNames
 * remembers where an address first appeared. numberLines matches finished lines to records purely
 * by position, so the registration must hold its records in the order of the lines.
 */
#include "testhost/described_interface.h"

#include <cstdio>
#include <map>

namespace testhost {

std::string quotedText(std::string_view text) {
    std::string out = "\"";
    // The bytes are read as unsigned so that 0xE9 compares as 233 and prints as \xE9; as a
    // negative char it would widen to eight hex digits and be cut off by the buffer.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

namespace {

std::string quote(const char *text) { return text ? quotedText(text) : "null"; }

std::string hex(uintptr_t value) {
    char buf[16];
    // The value is cut to 32 bits, so the longest text is 0x and eight digits, which fits the
    // buffer with its final zero.
    std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(value));
    return buf;
}

// Names each function address by the first place it was handed over.
class FunctionNames {
  public:
    // Null and the standard accessor are answered before the lookup, so neither is ever
    // remembered. Another address is "own" once and later refers back to that place, with the
    // scope in front when it differs: a destructor of "Greeter" used again reads "same as
    // destructor" inside that class and "same as Greeter destructor" in another. The order in
    // which callers ask therefore decides the text.
    std::string word(PluginFunction fn, const std::string &place, const std::string &scope) {
        if (!fn) return "none";
        if (isStandardAccessor(fn)) return "standard";
        auto it = first_.find(fn);
        if (it == first_.end()) {
            first_[fn] = {scope, place};
            return "own";
        }
        if (it->second.scope == scope) return "same as " + it->second.place;
        return "same as " + it->second.scope + " " + it->second.place;
    }
    void reset() { first_.clear(); }

  private:
    struct Place {
        std::string scope, place;
    };
    std::map<PluginFunction, Place> first_;
};

void describeClass(const RegisteredClass &rc, FunctionNames &names, std::vector<DescribedLine> &out) {
    ClassDefinition *c = rc.record;
    // For a record outside the plugin just the address is printed and no field of it is read. The
    // line is marked OtherCall, so numberLines gives it to no class.
    if (!rc.inModule) {
        out.push_back({std::string(rc.extension ? "extension" : "class") + " record at " +
                           hex(reinterpret_cast<uintptr_t>(c)) + " outside the plugin",
                       {RecordRef::OtherCall}});
        return;
    }
    std::string scope = c->name ? c->name : "(null)";
    std::string line = std::string(rc.extension ? "extension " : "class ") + quote(c->name);
    if (c->version != RecordVersion) line += " version=" + std::to_string(c->version);
    if (c->superclass) line += " superclass=" + quote(c->superclass);
    line += " size=" + std::to_string(c->dataSize);
    if (rc.dataOffsetAsBuilt) line += " dataOffset-as-built=" + std::to_string(rc.dataOffsetAsBuilt);
    line += " constructor=" + names.word(c->constructor, "constructor", scope);
    line += " destructor=" + names.word(c->destructor, "destructor", scope);
    struct Extra {
        const char *name;
        uintptr_t value;
    };
    const Extra extras[] = {
        {"eventInstances", reinterpret_cast<uintptr_t>(c->eventInstances)},
        {"eventInstanceCount", c->eventInstanceCount},
        {"interfaces", reinterpret_cast<uintptr_t>(c->interfaces)},
        {"bindings", reinterpret_cast<uintptr_t>(c->bindings)},
        {"bindingCount", c->bindingCount},
        {"constants", reinterpret_cast<uintptr_t>(c->constants)},
        {"constantCount", c->constantCount},
    };
    // Zero words are left out, so a nonzero one stands out in the line.
    for (const Extra &e : extras)
        if (e.value) line += std::string(" ") + e.name + "=" + hex(e.value);
    // A table and its count go together: the pointer is null exactly when the count is 0.
    if (!c->properties != (c->propertyCount == 0))
        line += " properties-count-mismatch=" + std::to_string(c->propertyCount);
    // With a null table and a count of 3 the two sides are true and false, and the line gets "=3";
    // with a table but a count of 0 it gets "=0".
    if (!c->methods != (c->methodCount == 0)) line += " methods-count-mismatch=" + std::to_string(c->methodCount);
    if (!c->events != (c->eventCount == 0)) line += " events-count-mismatch=" + std::to_string(c->eventCount);
    // The class line goes out before those of its members, because numberLines attaches member
    // lines to the class it met last.
    out.push_back({line, {RecordRef::Class, c}});

    if (c->properties) {
        for (uint32_t i = 0; i < c->propertyCount; ++i) {
            const PropertyDefinition &p = c->properties[i];
            std::string n = std::to_string(i + 1);
            std::string l = "  property " + n + " " + quote(p.name);
            if (p.group) l += " group=" + quote(p.group);
            l += " type=" + quote(p.type);
            // The getter is named before the setter, so a function serving as both in property 1
            // reads "own" here and "same as property 1 getter" there.
            l += " getter=" + names.word(p.getter, "property " + n + " getter", scope);
            l += " setter=" + names.word(p.setter, "property " + n + " setter", scope);
            l += " param=" + std::to_string(p.param);
            if (p.flags) l += " flags=" + hex(p.flags);
            if (p.editor) l += " editor=" + hex(p.editor);
            // Either word being set is enough, so "enum=0" tells of an entries pointer that came
            // without a count.
            if (p.enumCount || p.enumEntries) l += " enum=" + std::to_string(p.enumCount);
            out.push_back({l, {RecordRef::Property, c, &p, nullptr, static_cast<int>(i + 1)}});
        }
    }
    if (c->methods) {
        for (uint32_t i = 0; i < c->methodCount; ++i) {
            const MethodDefinition &m = c->methods[i];
            std::string n = std::to_string(i + 1);
            std::string l = "  method " + n + " " + quote(m.declaration);
            l += " function=" + names.word(m.function, "method " + n, scope);
            // The assign word is written for class methods even when it is "none"; global methods
            // show it only when it is set.
            l += " assign=" + names.word(m.assignFunction, "method " + n + " assign", scope);
            out.push_back({l, {RecordRef::Method, c, nullptr, &m, static_cast<int>(i + 1)}});
        }
    }
    if (c->events) {
        for (uint32_t i = 0; i < c->eventCount; ++i) {
            const EventDefinition &e = c->events[i];
            std::string l = "  event " + std::to_string(i + 1) + " " + quote(e.declaration);
            if (e.reserved) l += " reserved=" + hex(e.reserved);
            out.push_back({l, {RecordRef::Event, c, nullptr, nullptr, static_cast<int>(i + 1)}});
        }
    }
}

}  // namespace

std::vector<DescribedLine> describeInterface(const PluginHost &host, size_t firstCall) {
    std::vector<DescribedLine> all, out;
    FunctionNames names;
    // Each registering call takes the next entry of its list, so the lists must hold one entry per
    // such call, in call order.
    size_t nextClass = 0, nextGlobal = 0;  // the records taken, in the order of the calls
    int globalNumber = 0;
    for (size_t i = 0; i < host.calls().size(); ++i) {
        const HostCall &call = host.calls()[i];
        // The walk starts at call 0 even when firstCall is later, so that the indexes and the
        // "same as" words come out right. At firstCall the lines gathered so far move into all,
        // which is never returned, and out goes on empty.
        if (i == firstCall) all.swap(out);  // the lines before it only named functions
        switch (call.kind) {
        case HostCall::RegisterPluginVersion:
            names.reset();  // a new start hands everything over anew
            // The printed number starts again at 1 with each version call, while nextGlobal runs
            // on, since it indexes the host's whole list.
            globalNumber = 0;
            out.push_back({"version " + std::to_string(static_cast<int32_t>(call.arguments[0])), {RecordRef::Version}});
            break;
        case HostCall::PluginRegisterClass:
        case HostCall::PluginRegisterClassExtension: describeClass(host.classes()[nextClass++], names, out); break;
        case HostCall::PluginRegisterMethod: {
            const MethodDefinition *m = host.globalMethods()[nextGlobal++];
            std::string n = std::to_string(++globalNumber);
            std::string l = "global " + n + " " + quote(m->declaration);
            l += " function=" + names.word(m->function, "global " + n, "global");
            if (m->assignFunction) l += " assign=" + names.word(m->assignFunction, "global " + n + " assign", "global");
            out.push_back({l, {RecordRef::Global, nullptr, nullptr, m, globalNumber}});
            break;
        }
        default: out.push_back({"call " + call.name, {RecordRef::OtherCall}}); break;
        }
    }
    // When firstCall is at or past the end the swap never ran, as with 5 calls and firstCall 5,
    // where i stops at 4. The earlier lines are then still in out and must go.
    if (firstCall >= host.calls().size()) out.clear();
    return out;
}

void numberLines(Registration &r, const std::vector<DescribedLine> &lines) {
    Registration::Class *cls = nullptr;
    size_t nextClass = 0, nextGlobal = 0, nextProperty = 0, nextMethod = 0, nextEvent = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        r.interfaceLines.push_back(lines[i].text);
        // This index is also the line's place in r.interfaceLines only if that list was empty on
        // entry.
        int line = static_cast<int>(i);
        switch (lines[i].record.kind) {
        case RecordRef::Class:
            if (nextClass < r.classes.size()) (cls = &r.classes[nextClass++])->line = line;
            // Members are counted within their own class, so the three counters start over at each
            // class line.
            nextProperty = nextMethod = nextEvent = 0;
            break;
        case RecordRef::Property:
            // Until a class line has set cls, and once the class has no more properties, the line
            // keeps its text but is given to no record.
            if (cls && nextProperty < cls->properties.size()) cls->properties[nextProperty++].line = line;
            break;
        case RecordRef::Method:
            if (cls && nextMethod < cls->methods.size()) cls->methods[nextMethod++].line = line;
            break;
        case RecordRef::Event:
            if (cls && nextEvent < cls->events.size()) cls->events[nextEvent++].line = line;
            break;
        case RecordRef::Global:
            // Globals belong to no class, so their counter runs through all the lines and is never
            // reset.
            if (nextGlobal < r.globals.size()) r.globals[nextGlobal++].line = line;
            break;
        case RecordRef::Version:
        case RecordRef::OtherCall: break;
        }
    }
}

// Every line ends in a newline, the last included; an empty list gives an empty text.
std::string joinLines(const std::vector<DescribedLine> &lines) {
    std::string out;
    for (const DescribedLine &l : lines) out += l.text + "\n";
    return out;
}

std::string joinLines(const std::vector<std::string> &lines) {
    std::string out;
    for (const std::string &l : lines) out += l + "\n";
    return out;
}

}  // namespace testhost
