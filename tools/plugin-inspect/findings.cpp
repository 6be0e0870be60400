/*
 * Copies a registration, in its own order, into the structure that the record checks take and
 * returns their lines unchanged, so no rule of its own can set the two tools apart.
 */
#include "tools/plugin-inspect/findings.h"

#include "testhost/record_check.h"

namespace inspect {

std::vector<std::string> findings(const Registration &r) {
    testhost::CheckedRegistration checked;
    checked.versions = r.versions;
    for (const Class &c : r.classes) {
        testhost::CheckedClass cls;
        cls.name = c.name;
        cls.superclass = c.superclass;
        cls.hasSuperclass = c.hasSuperclass;
        cls.extension = c.extension;
        cls.dataSize = c.dataSize;
        for (const Property &p : c.properties) cls.properties.push_back({p.name, p.type});
        // Only the declaration of a method is handed on; the checks see nothing else of it.
        for (const Method &m : c.methods) cls.methods.push_back(m.declaration);
        cls.events = c.events;
        checked.classes.push_back(std::move(cls));
    }
    for (const Method &m : r.globals) checked.globals.push_back(m.declaration);
    return testhost::inconsistentRecords(checked);
}

}  // namespace inspect
