#include "tools/plugin-inspect/report.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "tools/plugin-inspect/text_encoding.h"

namespace inspect {

namespace {

std::string versionText(const Registration &m) {
    if (m.versions.empty()) return "never announced";
    if (m.versions.size() == 1) return std::to_string(m.versions.front());
    std::string out = "announced " + std::to_string(m.versions.size()) + " times:";
    for (size_t i = 0; i < m.versions.size(); ++i) out += (i ? ", " : " ") + std::to_string(m.versions[i]);
    return out;
}

std::string plural(size_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// ---- Text --------------------------------------------------------------------------------------

// Pads to a width in characters, so that columns hold for texts beyond ASCII too.
std::string pad(std::string s, size_t width) {
    size_t shown = displayWidth(s);
    if (shown < width) s.append(width - shown, ' ');
    return s;
}

std::string dataText(const Class &c) {
    if (c.dataSize == 0) return "no data of its own";
    return std::to_string(c.dataSize) + (c.dataSize == 1 ? " byte of data" : " bytes of data");
}

// Deeper than this, a line of the class tree says its depth instead of being indented further: a
// chain of any depth stays one line per class, each of bounded width.
constexpr size_t MaxTreeIndent = 40;

// The classes under their superclasses, each once, in registration order, depth first; a class whose
// superclass chain never reaches a root (an unknown superclass, a loop) is left out here and listed
// after the tree. Each class is placed once and each name's subclasses listed once, however deep.
std::string classTree(const Registration &m) {
    std::map<std::string, std::vector<const Class *>> subclasses;  // by the superclass they name
    std::vector<std::pair<const Class *, size_t>> next;            // with its depth; the next on top
    for (const Class &c : m.classes)
        if (!c.extension && c.hasSuperclass) subclasses[c.superclass].push_back(&c);
    for (auto c = m.classes.rbegin(); c != m.classes.rend(); ++c)
        if (!c->extension && !c->hasSuperclass) next.push_back({&*c, 0});
    std::set<const Class *> placed;
    std::string out;
    while (!next.empty()) {
        auto [c, depth] = next.back();
        next.pop_back();
        if (!placed.insert(c).second) continue;
        std::string indent(2 + 2 * std::min(depth, MaxTreeIndent), ' ');
        if (depth > MaxTreeIndent) indent += "[depth " + std::to_string(depth) + "] ";
        out += indent + oneLine(c->name) + " (" + dataText(*c) + ")\n";
        auto below = subclasses.find(c->name);
        if (below == subclasses.end()) continue;
        for (auto s = below->second.rbegin(); s != below->second.rend(); ++s) next.push_back({*s, depth + 1});
        subclasses.erase(below);
    }
    for (const Class &c : m.classes)
        if (!c.extension && !placed.count(&c))
            out += "  " + oneLine(c.name) + " (" + dataText(c) + "; superclass \"" + oneLine(c.superclass) +
                   "\" is not in the tree)\n";
    return out;
}

// Each entry point in order, those of start-up marked, the others with where the notes say the
// plugin asks for them: `RegisterPluginVersion (start-up), REALUnlockString (on first use: Close)`.
std::string entriesText(const Registration &m) {
    std::string out;
    for (const EntryRequest &e : m.entries) {
        if (!out.empty()) out += ", ";
        std::vector<std::string> marks;
        if (e.startUp) marks.push_back("start-up");
        if (e.count > 1) marks.push_back(std::to_string(e.count) + " times");
        if (!e.startUp) marks.push_back("on first use" + (e.where.empty() ? "" : ": " + e.where));
        std::string joined;
        for (const std::string &mark : marks) joined += (joined.empty() ? "" : ", ") + mark;
        out += oneLine(e.name) + " (" + oneLine(joined) + ")";
    }
    return out.empty() ? "none" : out;
}

std::string undefinedTypesText(const Registration &m) {
    std::string out;
    if (m.undefinedTypes.empty()) return out;
    out += "\nType names not defined here (" + std::to_string(m.undefinedTypes.size()) + ")\n";
    for (const std::string &u : m.undefinedTypes) out += "  " + oneLine(u) + "\n";
    return out;
}

std::string withNote(std::string line, const std::string &note) {
    return note.empty() ? line : pad(line, 60) + "  -- " + oneLine(note);
}

void classText(const Class &c, std::string &out) {
    out += "\n" + std::string(c.extension ? "Extension of host class " : "Class ") + oneLine(c.name) + "\n";
    if (!c.extension) {
        out += "  superclass: " + (c.hasSuperclass ? oneLine(c.superclass) : std::string("none")) + "; " + dataText(c) +
               "; constructor: " + (c.constructor ? "yes" : "no") + "; destructor: " + (c.destructor ? "yes" : "no") +
               "\n";
    }
    if (!c.properties.empty()) {
        out += "  properties (" + std::to_string(c.properties.size()) + ")\n";
        for (const Property &p : c.properties) {
            std::string l = "    " + pad(oneLine(p.name), 28) + " " + pad(oneLine(p.type), 16) +
                            (p.assignable ? " assignable" : " read-only ");
            l += p.getter == "standard" ? " standard accessor at offset " + std::to_string(p.param)
                                        : " accessor functions";
            if (p.hasGroup) l += ", group \"" + oneLine(p.group) + "\"";
            out += withNote(l, p.note) + "\n";
        }
    }
    if (!c.methods.empty()) {
        out += "  methods (" + std::to_string(c.methods.size()) + ")\n";
        for (const Method &m : c.methods)
            out += withNote("    " + oneLine(m.declaration) + (m.assignable ? "  [assignable]" : ""), m.note) + "\n";
    }
    if (!c.events.empty()) {
        out += "  events (" + std::to_string(c.events.size()) + ")\n";
        for (const std::string &e : c.events) out += "    " + oneLine(e) + "\n";
    }
}

size_t classCount(const Registration &m) {
    size_t n = 0;
    for (const Class &c : m.classes) n += !c.extension;
    return n;
}

std::string text(const Registration &m) {
    std::string out = m.plugin + ": record version " + versionText(m) + "\n";
    out += "host entry points asked for, in order: " + entriesText(m) + "\n";
    out += undefinedTypesText(m);
    size_t classes = classCount(m);
    out += "\nClass tree (" + plural(classes, "class", "classes") + ")\n";
    out += classes ? classTree(m) : "  none\n";
    for (const Class &c : m.classes) classText(c, out);
    out += "\nGlobal methods (" + std::to_string(m.globals.size()) + ")\n";
    for (const Method &g : m.globals) out += withNote("  " + oneLine(g.declaration), g.note) + "\n";
    return out;
}

// ---- JSON --------------------------------------------------------------------------------------

// Every text is UTF-8 already; controls are escaped, and so are the C1 controls, which stand for
// bytes the host's code page leaves unassigned.
std::string js(const std::string &s) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(s[i + 1]));
                out += buf;
                ++i;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}
std::string jb(bool b) { return b ? "true" : "false"; }
std::string jnote(const std::string &n) { return n.empty() ? "null" : js(n); }

std::string jsonMethod(const Method &m, const std::string &indent) {
    return indent + "{\"declaration\": " + js(m.declaration) + ", \"callable\": " + jb(m.callable) +
           ", \"assignable\": " + jb(m.assignable) + ", \"onWindows\": " + jnote(m.note) + "}";
}

template <typename T, typename F>
std::string jsonList(const std::vector<T> &items, F item, const std::string &indent) {
    if (items.empty()) return "[]";
    std::string out = "[\n";
    for (size_t i = 0; i < items.size(); ++i)
        out += item(items[i], indent + "  ") + (i + 1 < items.size() ? ",\n" : "\n");
    return out + indent + "]";
}

std::string jsonClass(const Class &c, const std::string &in) {
    std::string i2 = in + "  ";
    std::string out = in + "{\n";
    out += i2 + "\"name\": " + js(c.name) + ",\n";
    if (!c.extension) {
        out += i2 + "\"superclass\": " + (c.hasSuperclass ? js(c.superclass) : "null") + ",\n";
        out += i2 + "\"dataSize\": " + std::to_string(c.dataSize) + ",\n";
        out += i2 + "\"constructor\": " + jb(c.constructor) + ",\n";
        out += i2 + "\"destructor\": " + jb(c.destructor) + ",\n";
        out += i2 + "\"properties\": " +
               jsonList(
                   c.properties,
                   [](const Property &p, const std::string &ind) {
                       return ind + "{\"name\": " + js(p.name) + ", \"type\": " + js(p.type) +
                              ", \"group\": " + (p.hasGroup ? js(p.group) : "null") +
                              ", \"assignable\": " + jb(p.assignable) + ", \"getter\": " + js(p.getter) +
                              ", \"setter\": " + js(p.setter) + ", \"param\": " + std::to_string(p.param) +
                              ", \"onWindows\": " + jnote(p.note) + "}";
                   },
                   i2) +
               ",\n";
    }
    out += i2 + "\"methods\": " + jsonList(c.methods, jsonMethod, i2);
    if (!c.extension)
        out +=
            ",\n" + i2 + "\"events\": " +
            jsonList(
                c.events,
                [](const std::string &e, const std::string &ind) { return ind + "{\"declaration\": " + js(e) + "}"; },
                i2);
    return out + "\n" + in + "}";
}

// "recordVersion" is the version the host ends up with (the last announced), or null; the list of
// every announcement and the findings appear only when there is something to say.
std::string json(const Registration &m) {
    std::vector<Class> classes, extensions;
    for (const Class &c : m.classes) (c.extension ? extensions : classes).push_back(c);
    std::string out = "{\n";
    out += "  \"plugin\": " + js(m.plugin) + ",\n";
    out += "  \"recordVersion\": " + (m.versions.empty() ? std::string("null") : std::to_string(m.versions.back())) +
           ",\n";
    if (m.versions.size() != 1) {
        out += "  \"recordVersionsAnnounced\": [";
        for (size_t i = 0; i < m.versions.size(); ++i) out += (i ? ", " : "") + std::to_string(m.versions[i]);
        out += "],\n";
    }
    out += "  \"entryPointsRequested\": " +
           jsonList(
               m.entries,
               [](const EntryRequest &e, const std::string &ind) {
                   return ind + "{\"name\": " + js(e.name) + ", \"requests\": " + std::to_string(e.count) +
                          ", \"startUp\": " + (e.startUp ? "true" : "false") + ", \"where\": " + js(e.where) + "}";
               },
               "  ") +
           ",\n";
    out += "  \"classes\": " + jsonList(classes, jsonClass, "  ") + ",\n";
    out += "  \"extensions\": " + jsonList(extensions, jsonClass, "  ") + ",\n";
    out += "  \"globalMethods\": " + jsonList(m.globals, jsonMethod, "  ");
    if (!m.undefinedTypes.empty())
        out +=
            ",\n  \"undefinedTypes\": " +
            jsonList(m.undefinedTypes, [](const std::string &u, const std::string &ind) { return ind + js(u); }, "  ");
    if (!m.inconsistencies.empty())
        out +=
            ",\n  \"findings\": " +
            jsonList(m.inconsistencies, [](const std::string &f, const std::string &ind) { return ind + js(f); }, "  ");
    return out + "\n}\n";
}

std::string summary(const Registration &m) {
    size_t classes = 0, extensions = 0, properties = 0, methods = 0, events = 0;
    for (const Class &c : m.classes) {
        (c.extension ? extensions : classes)++;
        properties += c.properties.size();
        methods += c.methods.size();
        events += c.events.size();
    }
    return pad(m.plugin, 28) + " " + pad(std::to_string(m.fileSize) + " bytes", 12) + "  " +
           plural(classes, "class", "classes") + ", " + plural(extensions, "extension", "extensions") + ", " +
           plural(m.globals.size(), "global method", "global methods") +
           " (classes and extensions: " + plural(properties, "property", "properties") + ", " +
           plural(methods, "method", "methods") + ", " + plural(events, "event", "events") + ")\n";
}

}  // namespace

std::string report(const Registration &r, Format format) {
    switch (format) {
    case Format::Summary: return summary(r);
    case Format::Json: return json(r);
    case Format::Text: break;
    }
    return text(r);
}

}  // namespace inspect
