/*
 * Turns a recorded registration into the JSON report, describes that report's fields, and brings
 * an older report up to the current format. The first two walk the same Rows tables: shown()
 * applies a row's rule to a real value, while schemaField() states what the same rule can produce,
 * so a change to one needs the matching change in the other. Record fields pass through value(),
 * which recurses into records and lists until it reaches a plain value. The upgrade has no
 * Registration to work from; it edits the parsed Json in place, where an object's keys and items
 * are parallel arrays.
 */
#include "tools/plugin-inspect/report_json.h"

#include <optional>
#include <utility>

#include "testhost/record_check.h"
#include "testhost/registration_rows.h"

namespace inspect {

namespace {

using namespace testhost::rows;

// ---- The report --------------------------------------------------------------------------------

template <typename T>
Json value(const T &v);

// Declared ahead because the recursion is mutual: a record's field may be a record or a list of
// records, and value() sends both back here.
template <Record Rec>
Json recordJson(const Rec &r);

// Keeps the order of the items; an empty vector gives an empty list, not null. Rows that want null
// or no field at all decide that in shown() before coming here.
template <typename T>
Json listJson(const std::vector<T> &items) {
    Json out = Json::list();
    for (const T &item : items) out.items.push_back(value(item));
    return out;
}

// The type picks the branch at compile time, so a new record type needs only its Rows entry to be
// handled here.
template <typename T>
Json value(const T &v) {
    if constexpr (Record<T>)
        return recordJson(v);
    else if constexpr (IsList<T>::value)
        return listJson(v);
    else
        return Json::of(v);
}

// One vector records plain classes and extensions together; the rows ruled NotExtensions and
// Extensions each take their half of it through this copy, in recorded order.
std::vector<Class> classesWhere(const std::vector<Class> &classes, bool extension) {
    std::vector<Class> out;
    for (const Class &c : classes)
        if (c.extension == extension) out.push_back(c);
    return out;
}

// The field as its row shows it in the report; nothing when the rule leaves it out.
template <typename Rec, typename T>
std::optional<Json> shown(const Rec &r, const Row<Rec, T> &row) {
    const T &v = r.*row.field;
    // The test sits inside if constexpr because only Class is known to have an `extension` member;
    // for other records the line must not be compiled.
    if constexpr (std::is_same_v<Rec, Class>)
        if (r.extension && row.whose == Whose::ClassesOnly) return std::nullopt;
    // This switch is compiled for every field type, so cases that call empty(), back() or read
    // `valid` are guarded by if constexpr. No value means the key is left out, which differs from
    // a null one. Last gives only the final item, and null for an empty list, where back() would
    // be undefined. UnlessExactlyOne omits a list of one item but shows lists of none or two.
    switch (row.shown) {
    case PipeOnly: return std::nullopt;
    case Always: return value(v);
    case NullUnless: return r.*row.flag ? value(v) : Json::null();
    case NullWhenEmpty:
        if constexpr (std::is_same_v<T, std::string>) return v.empty() ? Json::null() : value(v);
        break;
    case NullWhenInvalid:
        if constexpr (std::is_same_v<T, Declared>) return v.valid ? value(v) : Json::null();
        break;
    case OmittedWhenEmpty:
        if constexpr (IsList<T>::value) return v.empty() ? std::nullopt : std::optional(value(v));
        break;
    case Last:
        if constexpr (IsList<T>::value) return v.empty() ? Json::null() : value(v.back());
        break;
    case UnlessExactlyOne:
        if constexpr (IsList<T>::value) return v.size() == 1 ? std::nullopt : std::optional(value(v));
        break;
    case NotExtensions:
    case Extensions:
        if constexpr (std::is_same_v<T, std::vector<Class>>) return value(classesWhere(v, row.shown == Extensions));
        break;
    }
    return std::nullopt;  // a rule that does not fit its field, which rowsFit() rules out
}

template <Record Rec>
Json recordJson(const Rec &r) {
    Json out = Json::object();
    if constexpr (std::is_same_v<Rec, Registration>) out.add(ReportFormatField, Json::of(ReportFormat));
    // The comma fold runs from left to right, so the keys come out in the order of the rows.
    std::apply(
        [&](const auto &...row) {
            auto add = [&](const auto &one) {
                if (std::optional<Json> v = shown(r, one)) out.add(one.name, std::move(*v));
            };
            (add(row), ...);
        },
        Rows<Rec>::list);
    return out;
}

// ---- The schema --------------------------------------------------------------------------------

template <typename T>
const char *typeName() {
    // Whatever is not a record, a string or a bool is called an integer, so a field of another
    // type needs a branch of its own here.
    if constexpr (Record<T>)
        return Rows<T>::record;
    else if constexpr (std::is_same_v<T, std::string>)
        return "text";
    else if constexpr (std::is_same_v<T, bool>)
        return "flag";
    else
        return "integer";
}

// The element type of a vector, or the type itself for anything else, so that schemaField() can
// name both with one expression.
template <typename T>
struct ItemOf {
    using Type = T;
};
template <typename T>
struct ItemOf<std::vector<T>> {
    using Type = T;
};

// A null `items` leaves that key out. The rule's enum value indexes ShownWords, so the words must
// stay in the order of the Shown enumerators.
Json fieldJson(const char *name, const char *type, const char *items, bool null, bool optional, Shown rule,
               Whose whose = Whose::Any) {
    Json f = Json::object();
    f.add("name", Json::of(name));
    f.add("type", Json::of(type));
    if (items) f.add("items", Json::of(items));
    f.add("null", Json::of(null));
    f.add("optional", Json::of(optional));
    f.add("shown", Json::of(ShownWords[static_cast<int>(rule)]));
    if (whose == Whose::ClassesOnly) f.add("classesOnly", Json::of(true));
    return f;
}

template <typename Rec, typename T>
Json schemaField(const Row<Rec, T> &row) {
    using Item = typename ItemOf<T>::Type;
    // These are the rules under which shown() can return Json::null(); a new rule that does so
    // belongs here too.
    bool null =
        row.shown == NullUnless || row.shown == NullWhenEmpty || row.shown == NullWhenInvalid || row.shown == Last;
    // Optional covers both the rules that can omit a field and the rows an older report may lack.
    // Fields left out for extensions are not counted; fieldJson() marks those with "classesOnly".
    bool optional = row.older == Older::MayLackIt || row.shown == OmittedWhenEmpty || row.shown == UnlessExactlyOne;
    // Under Last a vector is reported as one element, so it takes the element's type: a vector of
    // strings is "list" with items "text" under Always, but plain "text" under Last.
    const char *type = IsList<T>::value && row.shown != Last ? "list" : typeName<Item>();
    const char *items = IsList<T>::value && row.shown != Last ? typeName<Item>() : nullptr;
    if (row.shown == Extensions) items = "extension";
    // For a field that is itself a record, "items" names the record that describes it.
    if constexpr (Record<T>) type = "record", items = typeName<T>();
    return fieldJson(row.name, type, items, null, optional, row.shown, row.whose);
}

// A record's fields as the report shows them; an extension is a class without the fields that
// are not for extensions.
template <Record Rec>
Json schemaRecord(bool extension = false) {
    Json fields = Json::list();
    if constexpr (std::is_same_v<Rec, Registration>)
        fields.items.push_back(fieldJson(ReportFormatField, "integer", nullptr, false, false, Always));
    // The filter mirrors the omissions in shown(): pipe-only rows for every record, and class-only
    // rows when the record described is an extension.
    std::apply(
        [&](const auto &...row) {
            auto add = [&](const auto &one) {
                if (one.shown != PipeOnly && !(extension && one.whose == Whose::ClassesOnly))
                    fields.items.push_back(schemaField(one));
            };
            (add(row), ...);
        },
        Rows<Rec>::list);
    return fields;
}

// ---- Upgrading ---------------------------------------------------------------------------------

bool refuse(std::string &error, const std::string &why) {
    // Returns false so that a caller can set the error and fail in one statement.
    error = "not a plugin-inspect --json report: " + why;
    return false;
}

// Adds "declared" to each member of `list` (a list of records with a text `text`), read as `kind`.
bool declareEach(Json *list, const char *kind, const char *text, std::string &error) {
    // A null `list` means the report has no such key, which is accepted.
    if (!list) return true;
    if (list->kind != Json::List) return refuse(error, std::string("a list of ") + kind + "s is not a list");
    for (Json &member : list->items) {
        // A member that is not an object gives null here and is refused by the same check as one
        // lacking the text.
        const Json *t = member.kind == Json::Object ? member.find(text) : nullptr;
        if (!t || t->kind != Json::Text)
            return refuse(error, std::string("a ") + kind + " without a text \"" + text + "\"");
        Declared d;
        // A property has no declaration text of its own, so its name and type are read together.
        if (std::string(kind) == "property") {
            const Json *type = member.find("type");
            if (!type || type->kind != Json::Text) return refuse(error, "a property without a text \"type\"");
            d = testhost::propertyDeclared(t->text, type->text);
        } else {
            d = testhost::declaredAs(kind, t->text);
        }
        // A "declared" already present is kept; a text that does not parse gets null, as
        // NullWhenInvalid does in a new report.
        if (!member.find("declared")) member.add("declared", d.valid ? value(d) : Json::null());
    }
    return true;
}

// For extensions only the methods are read; properties and events are passed over.
bool declareClasses(Json *classes, bool extensions, std::string &error) {
    if (!classes) return true;
    if (classes->kind != Json::List) return refuse(error, "its classes are not a list");
    for (Json &c : classes->items) {
        if (c.kind != Json::Object) return refuse(error, "a class is not an object");
        if (!declareEach(c.find("methods"), "method", "declaration", error)) return false;
        if (extensions) continue;
        if (!declareEach(c.find("properties"), "property", "name", error) ||
            !declareEach(c.find("events"), "event", "declaration", error))
            return false;
    }
    return true;
}

}  // namespace

Json reportJson(const Registration &r) { return recordJson(r); }

Json reportSchema() {
    Json records = Json::object();
    records.add(Rows<Registration>::record, schemaRecord<Registration>());
    records.add(Rows<Class>::record, schemaRecord<Class>());
    // Not a record type of its own: this is the name schemaField() gives as the items of an
    // Extensions row.
    records.add("extension", schemaRecord<Class>(true));
    records.add(Rows<Property>::record, schemaRecord<Property>());
    records.add(Rows<Method>::record, schemaRecord<Method>());
    records.add(Rows<Event>::record, schemaRecord<Event>());
    records.add(Rows<EntryRequest>::record, schemaRecord<EntryRequest>());
    records.add(Rows<Declared>::record, schemaRecord<Declared>());
    records.add(Rows<testhost::Parameter>::record, schemaRecord<testhost::Parameter>());
    Json schema = Json::object();
    schema.add(ReportFormatField, Json::of(ReportFormat));
    schema.add("records", std::move(records));
    return schema;
}

// Works directly on `report`, so after a false return it may be partly changed and should not be
// used.
bool upgradeReport(std::string_view text, Json &report, std::string &error) {
    if (!readJson(text, report, error)) return refuse(error, "not JSON (" + error + ")");
    if (report.kind != Json::Object || !report.find("plugin")) return refuse(error, "no \"plugin\"");
    if (const Json *format = report.find(ReportFormatField)) {
        std::string current = std::to_string(ReportFormat);
        if (format->kind != Json::Number || format->text.find_first_not_of("0123456789") != std::string::npos)
            return refuse(error, "its \"reportFormat\" is not a number");
        // Compares the digits as text, so no number is too long to judge. Length decides first: if
        // the current format were 9, "10" would be newer although it sorts before "9".
        if (format->text.size() > current.size() || (format->text.size() == current.size() && format->text > current)) {
            error = "a report of format " + format->text + ": this plugin-inspect writes format " + current +
                    " and reads none newer";
            return false;
        }
        if (format->text == current) return true;
        // The index is taken before erasing, while `format` still points into items. Both arrays
        // lose the same index, or every later key would name the wrong value.
        size_t at = static_cast<size_t>(format - report.items.data());
        report.keys.erase(report.keys.begin() + at);
        report.items.erase(report.items.begin() + at);
    }
    if (!declareClasses(report.find("classes"), false, error) ||
        !declareClasses(report.find("extensions"), true, error) ||
        !declareEach(report.find("globalMethods"), "global", "declaration", error))
        return false;
    // Put first, where recordJson() writes it, and in both arrays to keep them aligned.
    report.keys.insert(report.keys.begin(), ReportFormatField);
    report.items.insert(report.items.begin(), Json::of(ReportFormat));
    return true;
}

}  // namespace inspect
