/*
 * Turns the calls a plugin made in the host into text lines, reads files of expected lines, and
 * reports where the two disagree. describeInterface replays the calls in order with one shared
 * FunctionNames, so a function handed over twice is named after its first place. numberLines then
 * matches those lines to the entries of a Registration by kind and order. interfaceDifferences
 * compares texts exactly, so a changed word or space in a described line makes existing expected
 * files disagree.
 */
#include "testhost/interface_text.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

namespace testhost {

namespace {

std::string quote(const char *text) {
    if (!text) return "null";
    std::string out = "\"";
    // Bytes are read as unsigned so that those from 0x80 up take the hex branch with their own
    // value: 0xE9 prints as \xE9.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        if (*p == '"' || *p == '\\') {
            out += '\\';
            out += static_cast<char>(*p);
        } else if (*p < 0x20 || *p >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", *p);
            out += buf;
        } else {
            out += static_cast<char>(*p);
        }
    }
    return out + "\"";
}

std::string hex(uintptr_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(value));
    return buf;
}

// Names each function address by the first place it was handed over.
class FunctionNames {
  public:
    // Looking up also records: the first call with an address claims it and answers "own", so the
    // order of calls decides the wording. If a class Greeter hands over one function as destructor
    // and as method 2, the method reads "same as destructor"; a later class using it reads "same
    // as Greeter destructor". Null and standard accessors return early and are not stored.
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

// Appends the header line, then one line for each property, method and event in table order. names
// must be the object used for the earlier records of the same start, or repeated functions would
// read "own".
void describeClass(const RegisteredClass &rc, FunctionNames &names, std::vector<DescribedLine> &out) {
    ClassDefinition *c = rc.record;
    // For a record outside the plugin only its address is printed and no field is read. The line
    // counts as OtherCall, so numberLines does not match it with a class.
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
    for (const Extra &e : extras)
        if (e.value) line += std::string(" ") + e.name + "=" + hex(e.value);
    // A table and its count go together: the pointer is null exactly when the count is 0.
    if (!c->properties != (c->propertyCount == 0))
        line += " properties-count-mismatch=" + std::to_string(c->propertyCount);
    // Both sides are booleans, so the test is true when just one holds: a null table with count 3
    // adds methods-count-mismatch=3, and a table with count 0 adds methods-count-mismatch=0.
    if (!c->methods != (c->methodCount == 0)) line += " methods-count-mismatch=" + std::to_string(c->methodCount);
    if (!c->events != (c->eventCount == 0)) line += " events-count-mismatch=" + std::to_string(c->eventCount);
    // The class line must precede its members, because numberLines assigns member lines to the
    // class it saw last.
    out.push_back({line, {RecordRef::Class, c}});

    if (c->properties) {
        for (uint32_t i = 0; i < c->propertyCount; ++i) {
            const PropertyDefinition &p = c->properties[i];
            std::string n = std::to_string(i + 1);
            std::string l = "  property " + n + " " + quote(p.name);
            if (p.group) l += " group=" + quote(p.group);
            l += " type=" + quote(p.type);
            l += " getter=" + names.word(p.getter, "property " + n + " getter", scope);
            l += " setter=" + names.word(p.setter, "property " + n + " setter", scope);
            l += " param=" + std::to_string(p.param);
            if (p.flags) l += " flags=" + hex(p.flags);
            if (p.editor) l += " editor=" + hex(p.editor);
            if (p.enumCount || p.enumEntries) l += " enum=" + std::to_string(p.enumCount);
            // The reference points at the entry in the record's own table, not at a copy, so it is
            // valid only while that table is.
            out.push_back({l, {RecordRef::Property, c, &p, nullptr, static_cast<int>(i + 1)}});
        }
    }
    if (c->methods) {
        for (uint32_t i = 0; i < c->methodCount; ++i) {
            const MethodDefinition &m = c->methods[i];
            std::string n = std::to_string(i + 1);
            std::string l = "  method " + n + " " + quote(m.declaration);
            l += " function=" + names.word(m.function, "method " + n, scope);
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

std::string trimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace

// Walks the calls from the first even when firstCall is later, because earlier calls move the
// record positions on and claim function names that later lines refer to.
std::vector<DescribedLine> describeInterface(const PluginHost &host, size_t firstCall) {
    std::vector<DescribedLine> all, out;
    FunctionNames names;
    // Class and extension calls share nextClass. Both positions run on across a version call,
    // unlike globalNumber, since they index the host's whole lists; the host must hold one entry
    // for each such call, in call order.
    size_t nextClass = 0, nextGlobal = 0;  // the records taken, in the order of the calls
    int globalNumber = 0;
    for (size_t i = 0; i < host.calls().size(); ++i) {
        const HostCall &call = host.calls()[i];
        // all is empty here, so the swap leaves out empty and sets the earlier lines aside, while
        // the names they claimed stay known.
        if (i == firstCall) all.swap(out);  // the lines before it only named functions
        switch (call.kind) {
        case HostCall::RegisterPluginVersion:
            names.reset();  // a new start hands everything over anew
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
    // With firstCall past the last call the swap never ran, and the earlier lines would still be
    // in out.
    if (firstCall >= host.calls().size()) out.clear();
    return out;
}

// Matching goes by kind and position alone, without comparing names, so r must come from the same
// calls as lines. The bounds checks keep surplus lines from running past the registration's lists.
void numberLines(Registration &r, const std::vector<DescribedLine> &lines) {
    Registration::Class *cls = nullptr;
    size_t nextClass = 0, nextGlobal = 0, nextProperty = 0, nextMethod = 0, nextEvent = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        r.interfaceLines.push_back(lines[i].text);
        // The index counts from 0 in interfaceLines; it is not a line number in an expected file.
        int line = static_cast<int>(i);
        switch (lines[i].record.kind) {
        case RecordRef::Class:
            if (nextClass < r.classes.size()) (cls = &r.classes[nextClass++])->line = line;
            nextProperty = nextMethod = nextEvent = 0;
            break;
        case RecordRef::Property:
            if (cls && nextProperty < cls->properties.size()) cls->properties[nextProperty++].line = line;
            break;
        case RecordRef::Method:
            if (cls && nextMethod < cls->methods.size()) cls->methods[nextMethod++].line = line;
            break;
        case RecordRef::Event:
            if (cls && nextEvent < cls->events.size()) cls->events[nextEvent++].line = line;
            break;
        case RecordRef::Global:
            if (nextGlobal < r.globals.size()) r.globals[nextGlobal++].line = line;
            break;
        case RecordRef::Version:
        case RecordRef::OtherCall: break;
        }
    }
}

std::string joinLines(const std::vector<DescribedLine> &lines) {
    std::string out;
    for (const DescribedLine &l : lines) out += l.text + "\n";
    return out;
}

std::string joinLines(const std::vector<ExpectedLine> &lines) {
    std::string out;
    for (const ExpectedLine &l : lines) out += l.text + "\n";
    return out;
}

std::string joinLines(const std::vector<std::string> &lines) {
    std::string out;
    for (const std::string &l : lines) out += l + "\n";
    return out;
}

namespace {

// Beyond this many pairs of lines the two sides are paired in order, not aligned.
constexpr size_t MostAlignedPairs = 4000000;

// For each file line, the registered line it stays paired with when as many lines as possible
// are kept (a longest common subsequence), or NoLine; in order on both sides.
constexpr size_t NoLine = static_cast<size_t>(-1);
std::vector<size_t> keptLines(const std::vector<ExpectedLine> &expected, const std::vector<DescribedLine> &described) {
    size_t n = expected.size(), m = described.size();
    std::vector<size_t> kept(n, NoLine);
    // Time and table size grow with n times m. 2000 lines against 2000 just pass; beyond the limit
    // every entry stays NoLine, which makes interfaceDifferences pair in order.
    if (n * m > MostAlignedPairs) return kept;
    // longest[i][j]: how many lines the rest of both sides from i and j keep.
    std::vector<uint32_t> longest((n + 1) * (m + 1), 0);
    // The extra row and column stay 0, so i + 1 and j + 1 can be read at the end of either side.
    auto at = [&](size_t i, size_t j) -> uint32_t & { return longest[i * (m + 1) + j]; };
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            at(i, j) =
                expected[i].text == described[j].text ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    // Walks forward, taking equal lines at once and otherwise skipping on the side that keeps
    // more; on a tie the file line goes. For a file A, B, C and a plugin A, C, B is skipped
    // because at(2, 1) is 1 and at(1, 2) is 0, giving 0, NoLine, 1.
    for (size_t i = 0, j = 0; i < n && j < m;) {
        if (expected[i].text == described[j].text)
            kept[i++] = j++;
        else if (at(i + 1, j) >= at(i, j + 1))
            ++i;
        else
            ++j;
    }
    return kept;
}

}  // namespace

std::vector<std::string> interfaceDifferences(const std::string &file, const std::vector<ExpectedLine> &expected,
                                              const std::vector<DescribedLine> &described) {
    std::vector<std::string> out;
    auto says = [](const std::string &line) { return "\"" + line + "\""; };
    std::vector<size_t> kept = keptLines(expected, described);
    bool aligned = std::any_of(kept.begin(), kept.end(), [](size_t k) { return k != NoLine; });
    // Between two kept lines (or the ends), the lines of each side that differ: paired in order
    // as far as both sides have lines, then the rest of the longer side.
    size_t i = 0, j = 0;
    // Each round reports one gap and then steps over the kept pair that closes it. For a file A,
    // B, C and a plugin A, C, the first gap is empty and the second holds only B, which is
    // reported as "no such line".
    while (i < expected.size() || j < described.size()) {
        size_t fileEnd = i, pluginEnd = j;
        if (aligned) {
            while (fileEnd < expected.size() && kept[fileEnd] == NoLine) ++fileEnd;
            pluginEnd = fileEnd < expected.size() ? kept[fileEnd] : described.size();
        } else {
            fileEnd = expected.size();
            pluginEnd = described.size();
        }
        for (; i < fileEnd || j < pluginEnd; ++i, ++j) {
            // The stored line number is used, as comments and blank lines make it differ from i.
            // For a surplus plugin line it is the file line that follows; past the end only the
            // file name is left.
            std::string line = i < expected.size() ? file + ":" + std::to_string(expected[i].lineNumber) : file;
            if (i < fileEnd && j < pluginEnd) {
                // Equal texts can meet here only when the sides were too long to align; otherwise
                // the alignment would have kept them.
                if (expected[i].text != described[j].text)
                    out.push_back(line + ": the file says " + says(expected[i].text) + "; the plugin registered " +
                                  says(described[j].text));
            } else if (i < fileEnd) {
                out.push_back(line + ": the file says " + says(expected[i].text) + "; the plugin registered " +
                              (j >= described.size() ? "nothing more" : "no such line"));
                // Undoes the loop's ++j, since only the file side moved. At 0 the unsigned value
                // wraps and the loop's step brings it back to 0.
                --j;
            } else {
                out.push_back(line +
                              (i < expected.size() ? ": before this line, the plugin registered "
                                                   : ": the file ends; the plugin registered ") +
                              says(described[j].text));
                --i;
            }
        }
        // The kept line itself.
        if (i < expected.size() && j < described.size()) ++i, ++j;
    }
    return out;
}

namespace {

// `keyword "name" rest`: the quoted name and what follows it; false when the line is not so.
bool quotedAfter(const std::string &line, const std::string &keyword, std::string &name, std::string &rest) {
    if (line.rfind(keyword + " \"", 0) != 0) return false;
    size_t open = keyword.size() + 1, close = line.find('"', open + 1);
    if (close == std::string::npos || close == open + 1) return false;
    name = line.substr(open + 1, close - open - 1);
    rest = line.substr(close + 1);
    return true;
}

}  // namespace

// error is written only on failure, so the caller must pass it empty to tell the outcomes apart.
// After a bad line reading stops, and what was read before it is returned.
ExpectedInterface readExpectedInterfaceFile(const std::string &path, std::string &error) {
    ExpectedInterface out;
    out.file = path;
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return out;
    }
    std::string line;
    // number counts skipped lines too, because continue still runs the loop's step.
    for (int number = 1; std::getline(in, line); ++number) {
        line = trimRight(line);
        // Only looks past the indentation; the spaces stay in the text, because member lines are
        // described with two of their own.
        size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos || line[first] == '#') continue;
        std::string note;
        // The first " -- " splits the line, and a later one stays in the note. Spaces before the
        // dashes are trimmed from the text, which would otherwise not compare equal.
        size_t dashes = line.find(" -- ");
        if (dashes != std::string::npos) {
            note = line.substr(dashes + 4);
            line = trimRight(line.substr(0, dashes));
        }
        std::string at = path + ":" + std::to_string(number) + ": ", name, rest;
        if (line.rfind("entry", 0) == 0) {
            if (!quotedAfter(line, "entry", name, rest) || !rest.empty() || note.empty()) {
                error = at + "an entry line reads: entry \"NAME\" -- where the plugin asks for it";
                return out;
            }
            out.entries.push_back({name, note, number});
        } else if (line.rfind("uses", 0) == 0) {
            // " from " has 6 characters, so the plugin name starts at 6 and must hold no space. A
            // note on a uses line is accepted but not stored.
            if (!quotedAfter(line, "uses", name, rest) || rest.rfind(" from ", 0) != 0 || rest.size() <= 6 ||
                rest.find(' ', 6) != std::string::npos) {
                error = at + "a uses line reads: uses \"TYPE\" from PLUGIN";
                return out;
            }
            out.uses.push_back({name, rest.substr(6), number});
        } else {
            out.lines.push_back({line, note, number});
        }
    }
    return out;
}

std::vector<ExpectedLine> readExpectedInterface(const std::string &path, std::string &error) {
    return readExpectedInterfaceFile(path, error).lines;
}

// The assignment suffix is cut off first, then the rest must match one form: "returns false;
// assignment does nothing" gives ReturnsFalse with the flag set. An empty or unknown note sets
// error and leaves the reading Unknown.
Behaviour parseBehaviour(const std::string &note, std::string &error) {
    Behaviour b;
    std::string reading = note;
    const std::string assignment = "; assignment does nothing";
    if (reading.size() >= assignment.size() &&
        reading.compare(reading.size() - assignment.size(), assignment.size(), assignment) == 0) {
        b.assignmentDoesNothing = true;
        reading.erase(reading.size() - assignment.size());
    }
    if (reading.rfind("acts: ", 0) == 0)
        b.reading = Behaviour::Acts;
    else if (reading == "returns false")
        b.reading = Behaviour::ReturnsFalse;
    else if (reading == "returns true")
        b.reading = Behaviour::ReturnsTrue;
    else if (reading == "returns nil")
        b.reading = Behaviour::ReturnsNil;
    else if (reading == "returns 0.0")
        b.reading = Behaviour::ReturnsZeroPoint;
    else if (reading == "does nothing")
        b.reading = Behaviour::DoesNothing;
    else if (reading == "no function")
        b.reading = Behaviour::NoFunction;
    else if (reading.rfind("returns ", 0) == 0) {
        // "returns 0.0" has to be matched above, since here strtol would stop at the dot and the
        // note would be rejected.
        std::string number = reading.substr(8);
        char *end = nullptr;
        long value = std::strtol(number.c_str(), &end, 10);
        if (number.empty() || *end)
            error = "unreadable behaviour: " + note;
        else {
            b.reading = Behaviour::ReturnsInteger;
            b.integer = static_cast<int32_t>(value);
        }
    } else {
        error = "unreadable behaviour: " + note;
    }
    return b;
}

}  // namespace testhost
