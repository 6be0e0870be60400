#include "tools/plugin-inspect/findings.h"

#include <map>
#include <set>

namespace inspect {

namespace {

// Class names are compared as the language compares names: without regard to ASCII case.
std::string folded(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string quoted(const std::string &s) { return "\"" + s + "\""; }

std::string times(size_t n) { return n == 1 ? "once" : n == 2 ? "twice" : std::to_string(n) + " times"; }

}  // namespace

std::vector<std::string> findings(const Registration &r) {
    std::vector<std::string> out;

    if (r.versions.empty()) {
        out.push_back("the record version was never announced (RegisterPluginVersion was not called)");
    } else {
        std::string announced;
        for (size_t i = 0; i < r.versions.size(); ++i) announced += (i ? ", " : "") + std::to_string(r.versions[i]);
        if (r.versions.size() > 1) out.push_back("the record version was announced " + times(r.versions.size()) + " (" + announced + "), not once");
        for (uint32_t v : r.versions)
            if (v != ExpectedRecordVersion) {
                out.push_back("the record version announced is " + std::to_string(v) + ", not " +
                              std::to_string(ExpectedRecordVersion));
                break;
            }
    }

    // Registered classes by name, and the names a superclass may take.
    std::map<std::string, std::vector<const Class *>> byName;
    std::set<std::string> hostClasses;
    for (const char *h : KnownHostClasses) hostClasses.insert(folded(h));
    for (const Class &c : r.classes) {
        if (c.extension) hostClasses.insert(folded(c.name));
        else byName[folded(c.name)].push_back(&c);
    }

    int number = 0;
    for (const Class &c : r.classes) {
        ++number;
        std::string where = c.extension ? "extension " + quoted(c.name) : "class " + quoted(c.name);
        if (c.name.empty()) {
            out.push_back(std::string(c.extension ? "extension" : "class") + " record " + std::to_string(number) +
                          " has an empty name");
            where = std::string(c.extension ? "extension" : "class") + " record " + std::to_string(number);
        }
        if (!c.extension) {
            const std::vector<const Class *> &same = byName[folded(c.name)];
            if (same.size() > 1 && same.front() == &c)
                out.push_back(where + " is registered " + times(same.size()));
            if (c.dataSize > MaxDataSize)
                out.push_back(where + " has an absurd dataSize of " + std::to_string(c.dataSize) + " bytes (more than " +
                              std::to_string(MaxDataSize) + ")");
            if (c.hasSuperclass && c.superclass.empty()) {
                out.push_back(where + " has an empty superclass name");
            } else if (c.hasSuperclass && !byName.count(folded(c.superclass)) && !hostClasses.count(folded(c.superclass))) {
                out.push_back(where + " has the superclass " + quoted(c.superclass) +
                              ", which is neither registered by the plugin nor a host class");
            }
        }
        for (size_t i = 0; i < c.properties.size(); ++i) {
            const Property &p = c.properties[i];
            if (p.name.empty()) out.push_back(where + " property " + std::to_string(i + 1) + " has an empty name");
            if (p.type.empty()) out.push_back(where + " property " + std::to_string(i + 1) + " has an empty type");
        }
        for (size_t i = 0; i < c.methods.size(); ++i)
            if (c.methods[i].declaration.empty())
                out.push_back(where + " method " + std::to_string(i + 1) + " has an empty declaration");
        for (size_t i = 0; i < c.events.size(); ++i)
            if (c.events[i].empty()) out.push_back(where + " event " + std::to_string(i + 1) + " has an empty declaration");
    }
    for (size_t i = 0; i < r.globals.size(); ++i)
        if (r.globals[i].declaration.empty())
            out.push_back("global method " + std::to_string(i + 1) + " has an empty declaration");

    // Superclass loops: follow each class's superclasses among the plugin's own classes; a loop is
    // named once, from the first of its classes to be registered.
    std::set<std::string> inReportedLoop;
    for (const Class &c : r.classes) {
        if (c.extension) continue;
        std::vector<std::string> chain{folded(c.name)};
        std::vector<std::string> shown{c.name};
        const Class *at = &c;
        while (at->hasSuperclass && byName.count(folded(at->superclass))) {
            at = byName[folded(at->superclass)].front();
            std::string key = folded(at->name);
            bool seen = false;
            for (const std::string &k : chain) seen = seen || k == key;
            shown.push_back(at->name);
            if (seen) {
                if (key == chain.front() && !inReportedLoop.count(key)) {
                    std::string path;
                    for (size_t i = 0; i < shown.size(); ++i) path += (i ? " -> " : "") + shown[i];
                    out.push_back("the superclasses of " + quoted(c.name) + " form a loop: " + path);
                    for (const std::string &k : chain) inReportedLoop.insert(k);
                }
                break;
            }
            chain.push_back(key);
        }
    }
    return out;
}

}  // namespace inspect
