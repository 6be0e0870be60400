/*
 * Turns a finished Registration into the report, as full text, a one-line summary or JSON. The
 * text form is put together by text(): version and entry points first, then undefined types, the
 * class tree, a section for each class or extension, and the global methods. The helpers return
 * strings or append to the one being built and keep no state between calls. Names, declarations
 * and notes from the records pass through oneLine before they join a line, since the layout is
 * made of lines and columns.
 */
#include "tools/plugin-inspect/report.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "tools/plugin-inspect/report_json.h"
#include "tools/plugin-inspect/text_encoding.h"

namespace inspect {

namespace {

// Zero, one and several announcements read differently: versions 3 and 4 give "announced 2 times:
// 3, 4".
std::string versionText(const Registration &m) {
    if (m.versions.empty()) return "never announced";
    if (m.versions.size() == 1) return std::to_string(m.versions.front());
    std::string out = "announced " + std::to_string(m.versions.size()) + " times:";
    for (size_t i = 0; i < m.versions.size(); ++i) out += (i ? ", " : " ") + std::to_string(m.versions[i]);
    return out;
}

// Zero takes the plural form: "0 classes", "1 class", "2 classes".
std::string plural(size_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// ---- Text --------------------------------------------------------------------------------------

// Pads to a width in characters, so that columns hold for texts beyond ASCII too.
std::string pad(std::string s, size_t width) {
    // The test also keeps the unsigned subtraction from wrapping. A text wider than the column is
    // left whole and pushes what follows to the right.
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
    // The map and the stack hold pointers into m.classes, which must not change while the tree is
    // built.
    std::map<std::string, std::vector<const Class *>> subclasses;  // by the superclass they name
    std::vector<std::pair<const Class *, size_t>> next;            // with its depth; the next on top
    for (const Class &c : m.classes)
        if (!c.extension && c.hasSuperclass) subclasses[c.superclass].push_back(&c);
    // Roots go on the stack last to first, so that the first registered is popped first.
    for (auto c = m.classes.rbegin(); c != m.classes.rend(); ++c)
        if (!c->extension && !c->hasSuperclass) next.push_back({&*c, 0});
    std::set<const Class *> placed;
    std::string out;
    while (!next.empty()) {
        // This copies the pair, so it outlives the pop_back that removes the element.
        auto [c, depth] = next.back();
        next.pop_back();
        if (!placed.insert(c).second) continue;
        // Depth 3 is indented by 8 spaces; depth 45 stays at 82 spaces and is marked "[depth 45]".
        std::string indent(2 + 2 * std::min(depth, MaxTreeIndent), ' ');
        if (depth > MaxTreeIndent) indent += "[depth " + std::to_string(depth) + "] ";
        out += indent + oneLine(c->name) + " (" + dataText(*c) + ")\n";
        auto below = subclasses.find(c->name);
        if (below == subclasses.end()) continue;
        // Pushed in reverse for the same reason as the roots. Being on top of the stack, the
        // subclasses come out before the next sibling of c, which makes the walk depth first.
        for (auto s = below->second.rbegin(); s != below->second.rend(); ++s) next.push_back({*s, depth + 1});
        // Once listed, the name's subclasses are gone from the map, so a second class of the same
        // name gets its own line but does not repeat them.
        subclasses.erase(below);
    }
    // What the walk never reached: if A names B as superclass and B names A, neither is a root,
    // and both are listed here.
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
        // The marks are joined with commas: an entry asked for twice at start-up shows "(start-up,
        // 2 times)", and one without a known place just "(on first use)".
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

// Returns nothing at all when the list is empty, so the report then has no such heading.
std::string undefinedTypesText(const Registration &m) {
    std::string out;
    if (m.undefinedTypes.empty()) return out;
    out += "\nType names not defined here (" + std::to_string(m.undefinedTypes.size()) + ")\n";
    for (const std::string &u : m.undefinedTypes) out += "  " + oneLine(u) + "\n";
    return out;
}

// Notes line up after column 60; a longer line keeps its full text and its note simply starts
// further right.
std::string withNote(std::string line, const std::string &note) {
    return note.empty() ? line : pad(line, 60) + "  -- " + oneLine(note);
}

// Superclass, data size, constructor and destructor are given only for classes the plugin defines,
// not for extensions. Member sections that would be empty are left out.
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
            // The trailing space in " read-only " makes it as wide as " assignable", so the
            // accessor texts after it stay in one column.
            std::string l = "    " + pad(oneLine(p.name), 28) + " " + pad(oneLine(p.type), 16) +
                            (p.assignable ? " assignable" : " read-only ");
            // The param is shown as an offset only with the "standard" getter; for other getters
            // it is left out of the line.
            l += p.getter == "standard" ? " standard accessor at offset " + std::to_string(p.param)
                                        : " accessor functions";
            // hasGroup decides, not the text, so a group with an empty name still shows as group
            // "".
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
        for (const Event &e : c.events) out += withNote("    " + oneLine(e.declaration), e.note) + "\n";
    }
}

size_t classCount(const Registration &m) {
    size_t n = 0;
    // The negated flag adds 1 for a class and 0 for an extension.
    for (const Class &c : m.classes) n += !c.extension;
    return n;
}

std::string text(const Registration &m) {
    std::string out = m.plugin + ": record version " + versionText(m) + "\n";
    out += "host entry points asked for, in order: " + entriesText(m) + "\n";
    out += undefinedTypesText(m);
    size_t classes = classCount(m);
    out += "\nClass tree (" + plural(classes, "class", "classes") + ")\n";
    // With extensions alone the tree says "none", yet the loop below still gives each extension
    // its section.
    out += classes ? classTree(m) : "  none\n";
    for (const Class &c : m.classes) classText(c, out);
    out += "\nGlobal methods (" + std::to_string(m.globals.size()) + ")\n";
    for (const Method &g : m.globals) out += withNote("  " + oneLine(g.declaration), g.note) + "\n";
    return out;
}

std::string summary(const Registration &m) {
    // Classes and extensions are counted apart, but the properties, methods and events of both go
    // into the same totals, as the bracketed part of the line says. Global methods have their own
    // count.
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

// Text leaves the switch and is made by the last return, so a value outside the enumeration would
// also get the text form.
std::string report(const Registration &r, Format format) {
    switch (format) {
    case Format::Summary: return summary(r);
    case Format::Json: return printJson(reportJson(r));
    case Format::Text: break;
    }
    return text(r);
}

}  // namespace inspect
