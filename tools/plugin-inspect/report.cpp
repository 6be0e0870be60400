#include "tools/plugin-inspect/report.h"

#include <cstdio>
#include <map>

#include <windows.h>

namespace inspect {

namespace {

using testhost::DescribedLine;
using testhost::PluginHost;
using testhost::RecordRef;
using testhost::RegisteredClass;

// ---- The registered interface as a model ------------------------------------------------------

struct Property {
    std::string name, type, group, getter, setter, note;
    bool hasGroup, assignable;
    uint32_t param;
};
struct Method {
    std::string declaration, note;
    bool callable, assignable;
};
struct Class {
    std::string name, superclass, note;
    bool extension, constructor, destructor;
    uint32_t dataSize;
    std::vector<Property> properties;
    std::vector<Method> methods;
    std::vector<std::string> events;
};
struct EntryRequest {
    std::string name;
    int count;
};
struct Model {
    std::string plugin;
    int version = -1;  // -1: never announced
    std::vector<EntryRequest> entries;
    std::vector<Class> classes;
    std::vector<Method> globals;
};

std::string str(const char *p) { return p ? p : ""; }

std::string accessor(PluginFunction fn) {
    if (!fn) return "none";
    return testhost::isStandardAccessor(fn) ? "standard" : "function";
}

// Notes read "returns nil", "does nothing; assignment does nothing", "acts: what it does".
std::string readable(std::string note) {
    if (note.rfind("acts: ", 0) == 0) note.erase(0, 6);
    return note;
}

Model build(const std::string &pluginName, const PluginHost &host, const Notes &notes) {
    Model m;
    m.plugin = pluginName;
    for (const std::string &name : host.resolver().requestLog()) {
        bool seen = false;
        for (EntryRequest &e : m.entries)
            if (e.name == name) {
                ++e.count;
                seen = true;
            }
        if (!seen) m.entries.push_back({name, 1});
    }
    std::vector<DescribedLine> lines = testhost::describeInterface(host);
    auto noteOf = [&](size_t i) { return i < notes.byLine.size() ? readable(notes.byLine[i]) : std::string(); };
    for (size_t i = 0; i < lines.size(); ++i) {
        const RecordRef &r = lines[i].record;
        switch (r.kind) {
        case RecordRef::Version:
            if (m.version < 0) m.version = 0;
            for (const testhost::HostCall &c : host.calls())
                if (c.kind == testhost::HostCall::RegisterPluginVersion) m.version = static_cast<int>(c.argument);
            break;
        case RecordRef::Class: {
            bool extension = false;
            for (const RegisteredClass &rc : host.classes())
                if (rc.record == r.cls) extension = rc.extension;
            m.classes.push_back({str(r.cls->name), str(r.cls->superclass), noteOf(i), extension,
                                 r.cls->constructor != nullptr, r.cls->destructor != nullptr, r.cls->dataSize, {}, {}, {}});
            break;
        }
        case RecordRef::Property: {
            const PropertyDefinition &p = *r.property;
            m.classes.back().properties.push_back({str(p.name), str(p.type), str(p.group), accessor(p.getter),
                                                   accessor(p.setter), noteOf(i), p.group != nullptr,
                                                   p.setter != nullptr, p.param});
            break;
        }
        case RecordRef::Method:
            m.classes.back().methods.push_back({str(r.method->declaration), noteOf(i), r.method->function != nullptr,
                                                r.method->assignFunction != nullptr});
            break;
        case RecordRef::Event:
            m.classes.back().events.push_back(str(r.cls->events[r.number - 1].declaration));
            break;
        case RecordRef::Global:
            m.globals.push_back({str(r.method->declaration), noteOf(i), r.method->function != nullptr,
                                 r.method->assignFunction != nullptr});
            break;
        case RecordRef::OtherCall: break;
        }
    }
    return m;
}

// ---- Text --------------------------------------------------------------------------------------

std::string pad(std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

std::string dataText(const Class &c) {
    if (c.dataSize == 0) return "no data of its own";
    return std::to_string(c.dataSize) + (c.dataSize == 1 ? " byte of data" : " bytes of data");
}

void tree(const Model &m, const std::string &parent, int depth, std::string &out) {
    for (const Class &c : m.classes) {
        if (c.extension || c.superclass != parent) continue;
        out += std::string(2 + 2 * depth, ' ') + c.name + " (" + dataText(c) + ")\n";
        tree(m, c.name, depth + 1, out);
    }
}

std::string entriesText(const Model &m) {
    std::string out;
    for (const EntryRequest &e : m.entries) {
        if (!out.empty()) out += ", ";
        out += e.name;
        if (e.count > 1) out += " (" + std::to_string(e.count) + " times)";
    }
    return out.empty() ? "none" : out;
}

std::string withNote(std::string line, const std::string &note) {
    return note.empty() ? line : pad(line, 60) + "  -- " + note;
}

void classText(const Class &c, std::string &out) {
    out += "\n" + std::string(c.extension ? "Extension of host class " : "Class ") + c.name + "\n";
    if (!c.extension) {
        out += "  superclass: " + (c.superclass.empty() ? std::string("none") : c.superclass) + "; " + dataText(c) +
               "; constructor: " + (c.constructor ? "yes" : "no") + "; destructor: " + (c.destructor ? "yes" : "no") +
               "\n";
    }
    if (!c.properties.empty()) {
        out += "  properties (" + std::to_string(c.properties.size()) + ")\n";
        for (const Property &p : c.properties) {
            std::string l = "    " + pad(p.name, 28) + " " + pad(p.type, 16) + (p.assignable ? " assignable" : " read-only ");
            l += p.getter == "standard" ? " standard accessor at offset " + std::to_string(p.param) : " accessor functions";
            if (p.hasGroup) l += ", group \"" + p.group + "\"";
            out += withNote(l, p.note) + "\n";
        }
    }
    if (!c.methods.empty()) {
        out += "  methods (" + std::to_string(c.methods.size()) + ")\n";
        for (const Method &m : c.methods)
            out += withNote("    " + m.declaration + (m.assignable ? "  [assignable]" : ""), m.note) + "\n";
    }
    if (!c.events.empty()) {
        out += "  events (" + std::to_string(c.events.size()) + ")\n";
        for (const std::string &e : c.events) out += "    " + e + "\n";
    }
}

std::string text(const Model &m) {
    std::string out = m.plugin + ": record version " + (m.version < 0 ? std::string("never announced") : std::to_string(m.version)) + "\n";
    out += "host entry points asked for, in order: " + entriesText(m) + "\n";
    int classes = 0;
    for (const Class &c : m.classes) classes += !c.extension;
    out += "\nClass tree (" + std::to_string(classes) + " classes)\n";
    if (classes) tree(m, "", 0, out);
    else out += "  none\n";
    for (const Class &c : m.classes) classText(c, out);
    out += "\nGlobal methods (" + std::to_string(m.globals.size()) + ")\n";
    for (const Method &g : m.globals) out += withNote("  " + g.declaration, g.note) + "\n";
    return out;
}

// ---- JSON --------------------------------------------------------------------------------------

std::string js(const std::string &s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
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
    for (size_t i = 0; i < items.size(); ++i) out += item(items[i], indent + "  ") + (i + 1 < items.size() ? ",\n" : "\n");
    return out + indent + "]";
}

std::string jsonClass(const Class &c, const std::string &in) {
    std::string i2 = in + "  ";
    std::string out = in + "{\n";
    out += i2 + "\"name\": " + js(c.name) + ",\n";
    if (!c.extension) {
        out += i2 + "\"superclass\": " + (c.superclass.empty() ? "null" : js(c.superclass)) + ",\n";
        out += i2 + "\"dataSize\": " + std::to_string(c.dataSize) + ",\n";
        out += i2 + "\"constructor\": " + jb(c.constructor) + ",\n";
        out += i2 + "\"destructor\": " + jb(c.destructor) + ",\n";
        out += i2 + "\"properties\": " + jsonList(c.properties, [](const Property &p, const std::string &ind) {
            return ind + "{\"name\": " + js(p.name) + ", \"type\": " + js(p.type) + ", \"group\": " +
                   (p.hasGroup ? js(p.group) : "null") + ", \"assignable\": " + jb(p.assignable) + ", \"getter\": " +
                   js(p.getter) + ", \"setter\": " + js(p.setter) + ", \"param\": " + std::to_string(p.param) +
                   ", \"onWindows\": " + jnote(p.note) + "}";
        }, i2) + ",\n";
    }
    out += i2 + "\"methods\": " + jsonList(c.methods, jsonMethod, i2);
    if (!c.extension)
        out += ",\n" + i2 + "\"events\": " + jsonList(c.events, [](const std::string &e, const std::string &ind) {
            return ind + "{\"declaration\": " + js(e) + "}";
        }, i2);
    return out + "\n" + in + "}";
}

std::string json(const Model &m) {
    std::vector<Class> classes, extensions;
    for (const Class &c : m.classes) (c.extension ? extensions : classes).push_back(c);
    std::string out = "{\n";
    out += "  \"plugin\": " + js(m.plugin) + ",\n";
    out += "  \"recordVersion\": " + (m.version < 0 ? std::string("null") : std::to_string(m.version)) + ",\n";
    out += "  \"entryPointsRequested\": " + jsonList(m.entries, [](const EntryRequest &e, const std::string &ind) {
        return ind + "{\"name\": " + js(e.name) + ", \"requests\": " + std::to_string(e.count) + "}";
    }, "  ") + ",\n";
    out += "  \"classes\": " + jsonList(classes, jsonClass, "  ") + ",\n";
    out += "  \"extensions\": " + jsonList(extensions, jsonClass, "  ") + ",\n";
    out += "  \"globalMethods\": " + jsonList(m.globals, jsonMethod, "  ") + "\n";
    return out + "}\n";
}

// ---- Markdown ----------------------------------------------------------------------------------

std::string cell(const std::string &s) {
    std::string out;
    for (char c : s) out += c == '|' ? std::string("\\|") : std::string(1, c);
    return out;
}
std::string code(const std::string &s) { return "`" + cell(s) + "`"; }

void markdownMethods(const std::vector<Method> &methods, bool global, std::string &out) {
    out += global ? "| # | Declaration | On Windows |\n|---|---|---|\n"
                  : "| # | Declaration | Assignable | On Windows |\n|---|---|---|---|\n";
    for (size_t i = 0; i < methods.size(); ++i) {
        const Method &m = methods[i];
        out += "| " + std::to_string(i + 1) + " | " + code(m.declaration) + " | ";
        if (!global) out += std::string(m.assignable ? "yes" : "no") + " | ";
        out += cell(m.note) + " |\n";
    }
}

std::string markdown(const Model &m) {
    std::string out = "# " + m.plugin + "\n\n";
    out += "Record version " + (m.version < 0 ? std::string("never announced") : std::to_string(m.version)) +
           ". Host entry points asked for, in order: " + entriesText(m) + ".\n";
    int classes = 0;
    for (const Class &c : m.classes) classes += !c.extension;
    if (classes) {
        out += "\n## Classes\n\nEach class under its superclass; the sections below follow the order of registration.\n\n```\n";
        std::string t;
        tree(m, "", 0, t);
        out += t + "```\n";
    }
    for (const Class &c : m.classes) {
        if (c.extension) continue;
        out += "\n### " + c.name + "\n\n";
        out += "Superclass: " + (c.superclass.empty() ? std::string("none") : code(c.superclass)) + ". " + dataText(c) +
               ". Constructor: " + (c.constructor ? "yes" : "no") + ". Destructor: " + (c.destructor ? "yes" : "no") + ".\n";
        if (!c.note.empty()) out += "\nOn Windows: " + c.note + "\n";
        if (!c.properties.empty()) {
            out += "\nProperties:\n\n| # | Name | Type | Group | Access | On Windows |\n|---|---|---|---|---|---|\n";
            for (size_t i = 0; i < c.properties.size(); ++i) {
                const Property &p = c.properties[i];
                std::string access = p.assignable ? "read and assign" : "read only";
                if (p.getter == "standard") access += ", kept by the host at offset " + std::to_string(p.param);
                out += "| " + std::to_string(i + 1) + " | " + code(p.name) + " | " + code(p.type) + " | " +
                       (p.hasGroup ? (p.group.empty() ? std::string("(empty)") : cell(p.group)) : std::string()) + " | " +
                       access + " | " + cell(p.note) + " |\n";
            }
        }
        if (!c.methods.empty()) {
            out += "\nMethods:\n\n";
            markdownMethods(c.methods, false, out);
        }
        if (!c.events.empty()) {
            out += "\nEvents (declared; never raised on Windows):\n\n";
            for (size_t i = 0; i < c.events.size(); ++i) out += std::to_string(i + 1) + ". " + code(c.events[i]) + "\n";
        }
    }
    for (const Class &c : m.classes) {
        if (!c.extension) continue;
        out += "\n## Methods added to the host class \"" + c.name + "\"\n\n";
        markdownMethods(c.methods, false, out);
    }
    if (!m.globals.empty()) {
        out += "\n## Global methods\n\n";
        markdownMethods(m.globals, true, out);
    }
    return out;
}

std::string count(size_t n, const char *one, const char *many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

std::string summary(const Model &m, const PluginHost &host) {
    size_t classes = 0, extensions = 0, properties = 0, methods = 0, events = 0;
    for (const Class &c : m.classes) {
        (c.extension ? extensions : classes)++;
        properties += c.properties.size();
        methods += c.methods.size();
        events += c.events.size();
    }
    WIN32_FILE_ATTRIBUTE_DATA file{};
    char path[MAX_PATH] = "";
    GetModuleFileNameA(host.module(), path, sizeof path);
    GetFileAttributesExA(path, GetFileExInfoStandard, &file);
    return pad(m.plugin, 28) + " " + pad(std::to_string(file.nFileSizeLow) + " bytes", 12) + "  " +
           count(classes, "class", "classes") + ", " + count(extensions, "extension", "extensions") + ", " +
           count(m.globals.size(), "global method", "global methods") + " (classes and extensions: " +
           count(properties, "property", "properties") + ", " + count(methods, "method", "methods") + ", " +
           count(events, "event", "events") + ")\n";
}

}  // namespace

std::string report(const std::string &pluginName, const PluginHost &host, const Notes &notes, Format format) {
    Model m = build(pluginName, host, notes);
    switch (format) {
    case Format::Summary: return summary(m, host);
    case Format::Json: return json(m);
    case Format::Markdown: return markdown(m);
    case Format::Text: break;
    }
    return text(m);
}

}  // namespace inspect
