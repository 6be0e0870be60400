/*
 * Checks what a plugin registered at start, in two stages, and turns it into a Registration.
 * Checker first tests the raw records' pointers, texts and tables against the plugin's memory.
 * Only when that finds nothing does checkRecords let registrationOf follow the same pointers and
 * copy the records, because the copying does no bounds tests of its own. The copy then goes
 * through the consistency checks and the search for undefined types, which both look classes up
 * through a Registry. Problems are gathered as sentences in lists, so one run can report many of
 * them.
 */
#include "testhost/record_check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "testhost/declaration.h"
#include "testhost/pe_image.h"

namespace testhost {

namespace {

// ---- Readable ----------------------------------------------------------------------------------

class Checker {
  public:
    // Keeps a reference to the host, which must outlive the Checker, and opens the module's image
    // once for the section lookups in function().
    explicit Checker(const PluginHost &host) : host_(host), image_(host.module()) {}

    // Grows over all calls on the same Checker. A failed test adds its sentence here and the
    // checking goes on where it still can, so the order follows the order of the calls.
    std::vector<std::string> faults;

    // Records the fault itself, so callers use the result only to decide whether the memory may be
    // read.
    bool inside(const void *p, size_t size, const std::string &what) {
        if (host_.insideModule(p, size)) return true;
        fault(what + " points outside the plugin (" + address(p) + ")");
        return false;
    }

    // A text that must be there: inside the image and ending inside it.
    bool text(const char *p, const std::string &what, bool nullable = false) {
        if (!p) {
            if (!nullable) fault(what + " is null");
            // A null text counts as good only where the record may leave it out.
            return nullable;
        }
        for (size_t n = 0;; ++n) {
            // The test has to come before p[n] is read. A text without a terminator is followed up
            // to the first byte outside the module and reported there, instead of being read
            // beyond it.
            if (!host_.insideModule(p + n, 1)) {
                fault(what + " does not end inside the plugin (" + address(p) + ")");
                return false;
            }
            if (p[n] == '\0') return true;
        }
    }

    // The two flags are independent: a getter may be the standard accessor but not null, a setter
    // may be either, and a method's functions may be null but not the standard accessor.
    void function(PluginFunction fn, const std::string &what, bool standardAllowed, bool nullable) {
        if (!fn) {
            if (!nullable) fault(what + " is null");
            return;
        }
        // Has to be settled before the section lookup, which accepts only functions lying in the
        // plugin's own image.
        if (isStandardAccessor(fn)) {
            if (!standardAllowed) fault(what + " is StandardAccessor");
            return;
        }
        // An address that no section holds comes back with an empty name. Otherwise either flag is
        // enough, executable memory or a section marked as code.
        PeSection s = image_.sectionHolding(reinterpret_cast<const void *>(fn));
        if (s.name.empty() || !(s.characteristics & (IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_CNT_CODE)))
            fault(what + " is not a function of the plugin (" + address(reinterpret_cast<const void *>(fn)) + ")");
    }

    // A table pointer with its count: null exactly when the count is 0, plausible, inside.
    bool table(const void *p, uint32_t count, size_t recordSize, const std::string &what) {
        // An absent table is no fault, yet the result is false because there is nothing to loop
        // over. True therefore means that the count is at least 1 and all the records lie inside
        // the plugin.
        if (!p && count == 0) return false;
        if (!p) {
            fault(what + ": a count of " + std::to_string(count) + " without a table");
            return false;
        }
        if (count == 0) {
            fault(what + ": a table without a count");
            return false;
        }
        // Tested before the multiplication below, so the size handed on is never more than
        // MaxTableCount records.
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

    // Goes from the outside in: the record, its name, then its texts, functions and tables.
    // Nothing is dereferenced before the test that covers it has passed.
    void cls(const RegisteredClass &rc) {
        std::string kind = rc.extension ? "extension" : "class";
        // The record itself can't be read here, so its address is all that the fault can give.
        if (!rc.inModule) {
            fault(kind + " record at " + address(rc.record) + " lies outside the plugin");
            return;
        }
        const ClassDefinition &c = *rc.record;
        // Every later message is built from the name, so an unreadable name ends the check of this
        // class.
        if (!text(c.name, kind + " name")) return;
        std::string where = kind + " " + c.name;
        text(c.superclass, where + " superclass", true);
        function(c.constructor, where + " constructor", false, true);
        function(c.destructor, where + " destructor", false, true);
        // The loop runs only when the whole table was found inside the plugin. The texts and
        // functions that its entries point to still need their own tests.
        if (table(c.properties, c.propertyCount, sizeof(PropertyDefinition), where + " properties")) {
            for (uint32_t i = 0; i < c.propertyCount; ++i) {
                const PropertyDefinition &p = c.properties[i];
                // Counted from 1, as in the findings on the copied registration, so both stages
                // give the same number to the same entry.
                std::string w = where + " property " + std::to_string(i + 1);
                text(p.name, w + " name");
                text(p.type, w + " type");
                text(p.group, w + " group", true);
                function(p.getter, w + " getter", true, false);
                function(p.setter, w + " setter", true, true);
            }
        }
        if (table(c.methods, c.methodCount, sizeof(MethodDefinition), where + " methods"))
            for (uint32_t i = 0; i < c.methodCount; ++i)
                method(c.methods[i], where + " method " + std::to_string(i + 1));
        if (table(c.events, c.eventCount, sizeof(EventDefinition), where + " events"))
            for (uint32_t i = 0; i < c.eventCount; ++i)
                text(c.events[i].declaration, where + " event " + std::to_string(i + 1));
    }

    // Unlike a class record, a global method brings no flag saying whether it lies in the module,
    // so its memory is tested here before *m is formed.
    void global(const MethodDefinition *m, int number) {
        std::string what = "global method " + std::to_string(number);
        if (inside(m, sizeof *m, what + " record")) method(*m, what);
    }

  private:
    void fault(std::string text) { faults.push_back(std::move(text)); }
    static std::string address(const void *p) {
        char buf[16];
        // Ten characters and the terminator, which fit in the buffer of 16.
        std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)));
        return buf;
    }

    const PluginHost &host_;
    PeImage image_;
};

// ---- Consistent --------------------------------------------------------------------------------

std::string quoted(const std::string &s) { return "\"" + s + "\""; }

std::string times(size_t n) { return n == 1 ? "once" : n == 2 ? "twice" : std::to_string(n) + " times"; }

// The registration with what several checks need: how the findings name each class, and the
// plugin's classes by name.
class Registry {
  public:
    // Keeps a reference to the registration, which must outlive the Registry. The positions in
    // `where` and `byName` are positions in registration.classes, so that list must not change
    // meanwhile.
    explicit Registry(const Registration &r) : registration(r) {
        for (const char *h : KnownHostClasses) hostClasses.insert(foldedClassName(h));
        for (size_t i = 0; i < r.classes.size(); ++i) {
            const Registration::Class &c = r.classes[i];
            std::string kind = c.extension ? "extension" : "class";
            where.push_back(c.name.empty() ? kind + " record " + std::to_string(i + 1) : kind + " " + quoted(c.name));
            // An extension's name counts as a host class and is left out of byName. A class may
            // thus name it as superclass, but superclassOf never returns the position of an
            // extension.
            if (c.extension)
                hostClasses.insert(foldedClassName(c.name));
            else
                byName[foldedClassName(c.name)].push_back(i);
        }
    }

    // The class a class names as its superclass, by the first registration of that name; NoClass
    // when it names none of the plugin's classes.
    static constexpr size_t NoClass = static_cast<size_t>(-1);
    // Names are compared folded. With "Foo" at position 0 and "foo" at 2, byName holds {0, 2}
    // under "foo", and a class naming "FOO" as its superclass gets 0.
    size_t superclassOf(size_t i) const {
        const Registration::Class &c = registration.classes[i];
        if (!c.hasSuperclass) return NoClass;
        auto found = byName.find(foldedClassName(c.superclass));
        return found == byName.end() ? NoClass : found->second.front();
    }
    // True for one class per folded name, which lets a check handle duplicates once. The extension
    // test must come first: byName need not hold an extension's name, and at() would throw.
    bool firstOfItsName(size_t i) const {
        const Registration::Class &c = registration.classes[i];
        return !c.extension && byName.at(foldedClassName(c.name)).front() == i;
    }

    const Registration &registration;
    std::vector<std::string> where;                     // per class: `class "X"`, or `class record N` without a name
    std::map<std::string, std::vector<size_t>> byName;  // classes (not extensions) by folded name, in order
    std::set<std::string> hostClasses;                  // folded
};

using Findings = std::vector<std::string>;

void recordVersion(const Registry &g, Findings &out) {
    const std::vector<uint32_t> &versions = g.registration.versions;
    if (versions.empty()) {
        out.push_back("the record version was never announced (RegisterPluginVersion was not called)");
        return;
    }
    // All announced values in order: 3 and 4 give "3, 4".
    std::string announced;
    for (size_t i = 0; i < versions.size(); ++i) announced += (i ? ", " : "") + std::to_string(versions[i]);
    if (versions.size() > 1)
        out.push_back("the record version was announced " + times(versions.size()) + " (" + announced + "), not once");
    // Only the first wrong version is reported. This is independent of the count above, so two
    // announcements of which one is wrong give two findings.
    for (uint32_t v : versions)
        if (v != RecordVersion) {
            out.push_back("the record version announced is " + std::to_string(v) + ", not " +
                          std::to_string(RecordVersion));
            break;
        }
}

void namesGiven(const Registry &g, Findings &out) {
    for (size_t i = 0; i < g.registration.classes.size(); ++i)
        if (g.registration.classes[i].name.empty()) out.push_back(g.where[i] + " has an empty name");
}

void registeredOnce(const Registry &g, Findings &out) {
    for (size_t i = 0; i < g.registration.classes.size(); ++i) {
        // Reported at the first registration only; the later ones of the same name would repeat
        // the finding.
        if (!g.firstOfItsName(i)) continue;
        size_t count = g.byName.at(foldedClassName(g.registration.classes[i].name)).size();
        if (count > 1) out.push_back(g.where[i] + " is registered " + times(count));
    }
}

void dataSizes(const Registry &g, Findings &out) {
    for (size_t i = 0; i < g.registration.classes.size(); ++i) {
        const Registration::Class &c = g.registration.classes[i];
        // The limit itself is still accepted, and extensions are not measured.
        if (!c.extension && c.dataSize > MaxDataSize)
            out.push_back(g.where[i] + " has an absurd dataSize of " + std::to_string(c.dataSize) +
                          " bytes (more than " + std::to_string(MaxDataSize) + ")");
    }
}

// Splits a given superclass name into three cases: empty, unknown, or found among the plugin's
// classes or the host's. A class without a superclass is left alone.
void superclassesKnown(const Registry &g, Findings &out) {
    for (size_t i = 0; i < g.registration.classes.size(); ++i) {
        const Registration::Class &c = g.registration.classes[i];
        if (c.extension || !c.hasSuperclass) continue;
        if (c.superclass.empty())
            out.push_back(g.where[i] + " has an empty superclass name");
        else if (g.superclassOf(i) == Registry::NoClass && !g.hostClasses.count(foldedClassName(c.superclass)))
            out.push_back(g.where[i] + " has the superclass " + quoted(c.superclass) +
                          ", which is neither registered by the plugin nor a host class");
    }
}

// The host takes a class only after its superclass: a superclass of the plugin's own must have been
// handed over earlier.
void superclassesFirst(const Registry &g, Findings &out) {
    for (size_t i = 0; i < g.registration.classes.size(); ++i) {
        size_t super = g.superclassOf(i);
        // NoClass is the largest size_t and would pass `super > i`, hence the separate test. For a
        // class at position 0 whose superclass is at 2 there is a finding; a class naming itself
        // has super == i and is left to superclassLoops.
        if (super != Registry::NoClass && super > i)
            out.push_back(g.where[i] + " is handed over before its superclass " +
                          quoted(g.registration.classes[super].name) + ", which the host then does not know yet");
    }
}

// Each class has at most one superclass, so the classes make chains that end at a root or run into
// a loop. Every class is walked once: a walk stops at a class an earlier walk reached. A loop is
// named once, from the first of its classes to be registered, and the loops in that order.
void superclassLoops(const Registry &g, Findings &out) {
    const std::vector<Registration::Class> &classes = g.registration.classes;
    enum State : unsigned char { NotReached, OnThisWalk, Done };
    std::vector<State> state(classes.size(), NotReached);
    std::vector<std::vector<size_t>> loops;
    for (size_t start = 0; start < classes.size(); ++start) {
        // Starting from first registrations is enough, since superclassOf leads only to those.
        if (state[start] != NotReached || !g.firstOfItsName(start)) continue;
        std::vector<size_t> walk;
        size_t at = start;
        while (at != Registry::NoClass && state[at] == NotReached) {
            state[at] = OnThisWalk;
            walk.push_back(at);
            at = g.superclassOf(at);
        }
        // Stopping at a class of this same walk means a loop, which begins where that class stands
        // in the walk. With A at 0 naming B at 1, B naming C at 2 and C naming B, the walk is {0,
        // 1, 2}, it stops at 1 and the loop is {1, 2}; A only leads into it.
        if (at != Registry::NoClass && state[at] == OnThisWalk)
            loops.emplace_back(std::find(walk.begin(), walk.end(), at), walk.end());
        // Must follow the loop test. A class left as OnThisWalk would make a later walk take it
        // for its own, find nothing in `walk` and store an empty loop.
        for (size_t i : walk) state[i] = Done;
    }
    // Brings the earliest registered class to the front without changing who follows whom: a loop
    // entered as {3, 1} becomes {1, 3}.
    for (std::vector<size_t> &loop : loops)
        std::rotate(loop.begin(), std::min_element(loop.begin(), loop.end()), loop.end());
    // A class has one superclass and so belongs to at most one loop. The front positions therefore
    // differ, and they alone decide the order.
    std::sort(loops.begin(), loops.end());
    for (const std::vector<size_t> &loop : loops) {
        std::string path;
        // The first name is added again at the end, so {1, 2} reads "B -> C -> B" and a class that
        // is its own superclass reads "A -> A".
        for (size_t i : loop) path += classes[i].name + " -> ";
        out.push_back("the superclasses of " + quoted(classes[loop.front()].name) + " form a loop: " + path +
                      classes[loop.front()].name);
    }
}

// A declaration that is there and reads by the grammar (declaration.h).
void declarationReads(const std::string &where, const std::string &declaration, Findings &out) {
    if (declaration.empty()) {
        out.push_back(where + " has an empty declaration");
        return;
    }
    Declaration d = parseDeclaration(declaration);
    if (!d.valid)
        out.push_back(where + " declaration " + quoted(declaration) + " does not read as one, " + whereItBreaks(d));
}

// Property names and types are only tested for being empty, while the declarations of methods,
// events and globals must also parse.
void textsGiven(const Registry &g, Findings &out) {
    for (size_t i = 0; i < g.registration.classes.size(); ++i) {
        const Registration::Class &c = g.registration.classes[i];
        for (size_t n = 0; n < c.properties.size(); ++n) {
            std::string property = g.where[i] + " property " + std::to_string(n + 1);
            if (c.properties[n].name.empty()) out.push_back(property + " has an empty name");
            if (c.properties[n].type.empty()) out.push_back(property + " has an empty type");
        }
        for (size_t n = 0; n < c.methods.size(); ++n)
            declarationReads(g.where[i] + " method " + std::to_string(n + 1), c.methods[n].declaration, out);
        for (size_t n = 0; n < c.events.size(); ++n)
            declarationReads(g.where[i] + " event " + std::to_string(n + 1), c.events[n].declaration, out);
    }
    for (size_t n = 0; n < g.registration.globals.size(); ++n)
        declarationReads("global method " + std::to_string(n + 1), g.registration.globals[n].declaration, out);
}

// Every consistency check, in the order their findings are listed.
void (*const consistencyChecks[])(const Registry &, Findings &) = {
    recordVersion,
    namesGiven,
    registeredOnce,
    dataSizes,
    superclassesKnown,
    superclassesFirst,
    superclassLoops,
    textsGiven,
};

}  // namespace

// Works on the plugin's raw memory and must report nothing before registrationOf may be given the
// same records.
std::vector<std::string> unreadableRecords(const PluginHost &host, const StartRecords &records) {
    Checker check(host);
    for (const RegisteredClass &rc : records.classes) check.cls(rc);
    int number = 0;
    for (const MethodDefinition *m : records.globals) check.global(m, ++number);
    return check.faults;
}

// Needs only the copied registration, not the host. The Registry is built once and shared by all
// the checks, which add to the same list.
std::vector<std::string> inconsistentRecords(const Registration &registration) {
    Registry registry(registration);
    Findings out;
    for (auto check : consistencyChecks) check(registry, out);
    return out;
}

namespace {

// Null is sorted out first, so isStandardAccessor is only asked about a real pointer.
const char *accessor(PluginFunction fn) { return !fn ? "none" : isStandardAccessor(fn) ? "standard" : "function"; }

// The characters of UTF-8 text before byte `at`.
uint32_t charactersBefore(const std::string &text, size_t at) {
    uint32_t n = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted. For the bytes 61 C3 A9
    // 62 ("aéb") and `at` 3, the bytes 61 and C3 count and A9 does not, giving 2.
    for (size_t i = 0; i < at && i < text.size(); ++i) n += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    return n;
}

}  // namespace

// A declaration that doesn't parse keeps its kind and has everything else empty, with the last
// field false.
Registration::Declared declaredAs(const std::string &kind, const std::string &declaration) {
    Declaration d = parseDeclaration(declaration);
    if (!d.valid) return {kind, "", {}, "", {}, false};
    std::vector<uint32_t> at;
    // The parser gives byte offsets, while the result holds character positions; the two differ
    // after any character outside ASCII.
    for (size_t offset : d.typeOffsets) at.push_back(charactersBefore(declaration, offset));
    return {kind, d.name, d.parameters, d.result, at, true};
}

// The name and type come as separate texts, so nothing is parsed and there are no type positions.
// It counts as valid when both are given.
Registration::Declared propertyDeclared(const std::string &name, const std::string &type) {
    return {"property", name, {}, type, {}, !name.empty() && !type.empty()};
}

// Requires records for which unreadableRecords found nothing: record pointers, tables and texts
// are followed here without bounds tests. The order of classes is kept, as superclassesFirst and
// the choice among duplicates depend on it.
Registration registrationOf(const StartRecords &records, const TextConversion &convert) {
    // Null and an empty text both become an empty string, so where the difference matters it is
    // kept in a flag of its own, such as hasSuperclass or hasGroup.
    auto text = [&](const char *p) { return p ? convert(p) : std::string(); };
    auto method = [&](const MethodDefinition &m, const char *kind) {
        Registration::Method out;
        out.declaration = text(m.declaration);
        out.callable = m.function != nullptr;
        out.assignable = m.assignFunction != nullptr;
        // Parses the converted text, not the plugin's bytes, so the type positions refer to the
        // declaration as stored.
        out.declared = declaredAs(kind, out.declaration);
        return out;
    };
    Registration out;
    out.versions = records.versions;
    for (const RegisteredClass &rc : records.classes) {
        const ClassDefinition &c = *rc.record;
        Registration::Class cls;
        cls.name = text(c.name);
        cls.superclass = text(c.superclass);
        cls.hasSuperclass = c.superclass != nullptr;
        cls.extension = rc.extension;
        cls.constructor = c.constructor != nullptr;
        cls.destructor = c.destructor != nullptr;
        cls.dataSize = c.dataSize;
        // A null table gives no entries, whatever its count says.
        for (uint32_t i = 0; c.properties && i < c.propertyCount; ++i) {
            const PropertyDefinition &p = c.properties[i];
            Registration::Property property;
            property.name = text(p.name);
            property.type = text(p.type);
            property.group = text(p.group);
            property.hasGroup = p.group != nullptr;
            property.assignable = p.setter != nullptr;
            property.getter = accessor(p.getter);
            property.setter = accessor(p.setter);
            property.param = p.param;
            property.declared = propertyDeclared(property.name, property.type);
            cls.properties.push_back(std::move(property));
        }
        for (uint32_t i = 0; c.methods && i < c.methodCount; ++i) cls.methods.push_back(method(c.methods[i], "method"));
        for (uint32_t i = 0; c.events && i < c.eventCount; ++i) {
            Registration::Event event;
            event.declaration = text(c.events[i].declaration);
            event.declared = declaredAs("event", event.declaration);
            cls.events.push_back(std::move(event));
        }
        out.classes.push_back(std::move(cls));
    }
    for (const MethodDefinition *m : records.globals) out.globals.push_back(method(*m, "global"));
    return out;
}

// The report's line: the report may be made without the notes, and then nothing here can know
// whether another plugin defines the type, so the line says what would tell.
static std::string reportedUndefinedType(const UndefinedType &u) {
    std::string line = quoted(u.type) + " (first named in " + u.where + ") is named but not defined here";
    if (!u.nearest.empty()) line += " (did you mean " + quoted(u.nearest) + "?)";
    return line + ", unless another plugin defines it: a `uses` line in the notes says which";
}

RecordCheck checkRecords(const PluginHost &host, const StartRecords &records, const TextConversion &convert) {
    RecordCheck check;
    check.unreadable = unreadableRecords(host, records);
    // An unreadable record ends the check with the registration and the inconsistencies still
    // empty, because copying would follow the faulty pointers.
    if (!check.unreadable.empty()) return check;
    check.registration = registrationOf(records, convert);
    check.inconsistent = inconsistentRecords(check.registration);
    // Done even when inconsistencies were found, and after them: undefined types are noted in the
    // registration and are not counted as inconsistencies.
    for (const UndefinedType &u : undefinedTypes(check.registration))
        check.registration.undefinedTypes.push_back(reportedUndefinedType(u));
    return check;
}

// Folds only ASCII letters, independent of the locale. Bytes of other UTF-8 characters stay as
// they are, so names differing in the case of such a letter remain different.
std::string foldedClassName(std::string name) {
    for (char &c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

// Collects every defined name before looking at any use, so a type may be named ahead of the class
// that defines it. The results stand in the order of first use.
std::vector<UndefinedType> undefinedTypes(const Registration &registration) {
    Registry g(registration);
    // Keeps the names as they are spelled, for the suggestions; definedFolded answers whether a
    // name is defined.
    std::vector<std::string> defined(std::begin(KnownTypeNames), std::end(KnownTypeNames));
    std::set<std::string> definedFolded;
    for (const std::string &t : defined) definedFolded.insert(foldedClassName(t));
    // Adds a name only if no other spelling of it is there yet, so the first spelling is the one
    // suggested.
    auto define = [&](const std::string &name) {
        if (definedFolded.insert(foldedClassName(name)).second) defined.push_back(name);
    };
    for (const char *h : KnownHostClasses) define(h);
    // Extensions are included, so a type named like an extended class counts as defined.
    for (const Registration::Class &c : registration.classes) define(c.name);

    std::vector<UndefinedType> out;
    std::set<std::string> listed;
    // The insertion into `listed` comes last and is reached only for an undefined type. If "Foo"
    // is named by a property and "foo" by a later method, the second insertion fails and the one
    // entry keeps the property's spelling, place and line.
    auto named = [&](const std::string &type, const std::string &where, int line) {
        if (type.empty() || definedFolded.count(foldedClassName(type)) || !listed.insert(foldedClassName(type)).second)
            return;
        out.push_back({type, where, nearestName(type, defined), line});
    };
    auto declared = [&](const std::string &declaration, const std::string &where, int line) {
        // A declaration that doesn't parse contributes no types here; textsGiven reports it.
        Declaration d = parseDeclaration(declaration);
        if (d.valid)
            for (const std::string &type : d.types()) named(type, where, line);
    };
    // The order of these loops decides what "first named" means: class by class, properties before
    // methods before events, and the global methods last.
    for (size_t i = 0; i < registration.classes.size(); ++i) {
        const Registration::Class &c = registration.classes[i];
        for (size_t n = 0; n < c.properties.size(); ++n)
            named(c.properties[n].type, g.where[i] + " property " + std::to_string(n + 1), c.properties[n].line);
        for (size_t n = 0; n < c.methods.size(); ++n)
            declared(c.methods[n].declaration, g.where[i] + " method " + std::to_string(n + 1), c.methods[n].line);
        for (size_t n = 0; n < c.events.size(); ++n)
            declared(c.events[n].declaration, g.where[i] + " event " + std::to_string(n + 1), c.events[n].line);
    }
    for (size_t n = 0; n < registration.globals.size(); ++n)
        declared(registration.globals[n].declaration,
                 "global method " + std::to_string(n + 1),
                 registration.globals[n].line);
    return out;
}

// Gives the finding without the remark about other plugins that reportedUndefinedType adds. An
// empty `nearest` means there is no name to suggest, and the sentence then ends after "here".
std::string describeUndefinedType(const UndefinedType &u) {
    std::string line = quoted(u.type) + " (first named in " + u.where + ") is named but not defined here";
    return u.nearest.empty() ? line : line + ": did you mean " + quoted(u.nearest) + "?";
}

}  // namespace testhost
