#include "testhost/record_check.h"

#include <cstdio>

#include "testhost/pe_image.h"

namespace testhost {

namespace {

class Checker {
public:
    explicit Checker(const PluginHost &host) : host_(host), image_(host.module()) {}

    std::vector<std::string> faults;

    bool inside(const void *p, size_t size, const std::string &what) {
        if (host_.insideModule(p, size)) return true;
        fault(what + " points outside the plugin (" + address(p) + ")");
        return false;
    }

    // A text that must be there: inside the image and ending inside it.
    bool text(const char *p, const std::string &what, bool nullable = false) {
        if (!p) {
            if (!nullable) fault(what + " is null");
            return nullable;
        }
        for (size_t n = 0;; ++n) {
            if (!host_.insideModule(p + n, 1)) {
                fault(what + " does not end inside the plugin (" + address(p) + ")");
                return false;
            }
            if (p[n] == '\0') return true;
        }
    }

    void function(PluginFunction fn, const std::string &what, bool standardAllowed, bool nullable) {
        if (!fn) {
            if (!nullable) fault(what + " is null");
            return;
        }
        if (isStandardAccessor(fn)) {
            if (!standardAllowed) fault(what + " is StandardAccessor");
            return;
        }
        PeSection s = image_.sectionHolding(reinterpret_cast<const void *>(fn));
        if (s.name.empty() || !(s.characteristics & (IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_CNT_CODE)))
            fault(what + " is not a function of the plugin (" + address(reinterpret_cast<const void *>(fn)) + ")");
    }

    // A table pointer with its count: null exactly when the count is 0, plausible, inside.
    bool table(const void *p, uint32_t count, size_t recordSize, const std::string &what) {
        if (!p && count == 0) return false;
        if (!p) {
            fault(what + ": a count of " + std::to_string(count) + " without a table");
            return false;
        }
        if (count == 0) {
            fault(what + ": a table without a count");
            return false;
        }
        if (count > MaxTableCount) {
            fault(what + ": an absurd count of " + std::to_string(count));
            return false;
        }
        return inside(p, count * recordSize, what + " table");
    }

    void method(const MethodDefinition &m, const std::string &what) {
        text(m.declaration, what + " declaration");
        function(m.function, what + " function", false, true);
        function(m.assignFunction, what + " assignment function", false, true);
    }

    void cls(const RegisteredClass &rc) {
        std::string kind = rc.extension ? "extension" : "class";
        if (!rc.inModule) {
            fault(kind + " record at " + address(rc.record) + " lies outside the plugin");
            return;
        }
        const ClassDefinition &c = *rc.record;
        if (!text(c.name, kind + " name")) return;
        std::string where = kind + " " + c.name;
        text(c.superclass, where + " superclass", true);
        function(c.constructor, where + " constructor", false, true);
        function(c.destructor, where + " destructor", false, true);
        if (table(c.properties, c.propertyCount, sizeof(PropertyDefinition), where + " properties")) {
            for (uint32_t i = 0; i < c.propertyCount; ++i) {
                const PropertyDefinition &p = c.properties[i];
                std::string w = where + " property " + std::to_string(i + 1);
                text(p.name, w + " name");
                text(p.type, w + " type");
                text(p.group, w + " group", true);
                function(p.getter, w + " getter", true, false);
                function(p.setter, w + " setter", true, true);
            }
        }
        if (table(c.methods, c.methodCount, sizeof(MethodDefinition), where + " methods"))
            for (uint32_t i = 0; i < c.methodCount; ++i) method(c.methods[i], where + " method " + std::to_string(i + 1));
        if (table(c.events, c.eventCount, sizeof(EventDefinition), where + " events"))
            for (uint32_t i = 0; i < c.eventCount; ++i) text(c.events[i].declaration, where + " event " + std::to_string(i + 1));
    }

    void global(const MethodDefinition *m, int number) {
        std::string what = "global method " + std::to_string(number);
        if (inside(m, sizeof *m, what + " record")) method(*m, what);
    }

private:
    void fault(std::string text) { faults.push_back(std::move(text)); }
    static std::string address(const void *p) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)));
        return buf;
    }

    const PluginHost &host_;
    PeImage image_;
};

}  // namespace

std::vector<std::string> checkRecords(const PluginHost &host) {
    Checker check(host);
    for (const RegisteredClass &rc : host.classes()) check.cls(rc);
    int number = 0;
    for (const MethodDefinition *m : host.globalMethods()) check.global(m, ++number);
    return check.faults;
}

}  // namespace testhost
