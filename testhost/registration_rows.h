// Each field of a registration (registration_model.h) once: its name in the JSON report and the
// rule by which the report shows it. plugin-inspect's pipe, its JSON report and the report's
// schema (plugin-inspect --report-schema) are all made by walking these rows, so a field is named
// in its struct and in its row, and nowhere else. A test counts each record's members and checks
// that the rows name every one of them exactly once.
#pragma once

#include <tuple>
#include <type_traits>
#include <vector>

#include "testhost/registration_model.h"

namespace testhost::rows {

// The report's format: the number each JSON report names in its first field, "reportFormat". One more whenever a
// field is added to the report or changes its meaning; a reader refuses a report newer than it.
// Reports written before the field existed are format 1.
inline constexpr int ReportFormat = 2;
inline constexpr const char *ReportFormatField = "reportFormat";

// How a field shows in the JSON report.
enum class Shown {
    Always,            // always, as it is
    NullUnless,        // null unless the row's flag is set
    NullWhenEmpty,     // null when the text is empty (a note, a result type)
    NullWhenInvalid,   // a declaration that does not read by the grammar is null
    OmittedWhenEmpty,  // a list left out when it holds nothing
    Last,              // the list's last item, or null when it is empty
    UnlessExactlyOne,  // the list again (the row before carries it), left out when it holds one item
    NotExtensions,     // of the classes, those that are not extensions
    Extensions,        // of the classes again (the row before carries them), the extensions
    PipeOnly,          // not in the report
};

// Each rule in words, as the schema gives it, in the order of Shown.
inline constexpr const char *ShownWords[] = {
    "always",
    "null when the plugin's record gives none",
    "null when there is none",
    "null when the declaration does not read by the grammar",
    "left out when the list is empty",
    "the last of the values, or null when there are none",
    "left out when there is exactly one",
    "the classes that are not extensions",
    "the extensions",
    "not in the report",
};

// Whose record shows the field: a class's record and an extension's are both Class records.
enum class Whose { Any, ClassesOnly };

// Whether a report of format 1 may lack the field even once upgraded (plugin-inspect
// --upgrade-report adds what the grammar can tell, not what was never recorded): a reader takes a
// report without it.
enum class Older { HaveIt, MayLackIt };

template <typename Record, typename T>
struct Row {
    using Type = T;
    T Record::*field;
    const char *name;  // in the report; nullptr for PipeOnly
    Shown shown;
    bool Record::*flag;  // for NullUnless
    Older older;
    Whose whose;
    // The pipe carries each field once: the rows that show a field again do not.
    constexpr bool crossesPipe() const { return shown != Shown::UnlessExactlyOne && shown != Shown::Extensions; }
};

template <typename Record, typename T>
constexpr Row<Record, T> row(T Record::*field, const char *name, Shown shown = Shown::Always,
                             Older older = Older::HaveIt) {
    return {field, name, shown, nullptr, older, Whose::Any};
}
template <typename Record, typename T>
constexpr Row<Record, T> row(T Record::*field, const char *name, Whose whose) {
    return {field, name, Shown::Always, nullptr, Older::HaveIt, whose};
}
// A field that is null unless `flag` is set.
template <typename Record, typename T>
constexpr Row<Record, T> row(T Record::*field, const char *name, bool Record::*flag, Whose whose = Whose::Any) {
    return {field, name, Shown::NullUnless, flag, Older::HaveIt, whose};
}

// A record's rows, in the order of the report; `record` names its kind in the schema. A record
// is written on one line of the report unless it holds a list of its own.
template <typename Record>
struct Rows;

using enum Shown;
using Older::MayLackIt;
using Whose::ClassesOnly;
using R = Registration;

// clang-format off
template <> struct Rows<Parameter> {
    static constexpr const char *record = "parameter";
    static constexpr auto list = std::tuple{
        row(&Parameter::name,              "name"),
        row(&Parameter::type,              "type"),
    };
};
template <> struct Rows<R::Declared> {
    static constexpr const char *record = "declared";
    static constexpr auto list = std::tuple{
        row(&R::Declared::kind,            "kind"),
        row(&R::Declared::name,            "name"),
        row(&R::Declared::parameters,      "parameters"),
        row(&R::Declared::result,          "result",              NullWhenEmpty),
        row(&R::Declared::typesAt,         "typesAt"),
        row(&R::Declared::valid,           nullptr,               PipeOnly),
    };
};
template <> struct Rows<R::Method> {
    static constexpr const char *record = "method";
    static constexpr auto list = std::tuple{
        row(&R::Method::declaration,       "declaration"),
        row(&R::Method::callable,          "callable"),
        row(&R::Method::assignable,        "assignable"),
        row(&R::Method::note,              "onWindows",           NullWhenEmpty,    MayLackIt),
        row(&R::Method::declared,          "declared",            NullWhenInvalid),
        row(&R::Method::line,              nullptr,               PipeOnly),
    };
};
template <> struct Rows<R::Property> {
    static constexpr const char *record = "property";
    static constexpr auto list = std::tuple{
        row(&R::Property::name,            "name"),
        row(&R::Property::type,            "type"),
        row(&R::Property::group,           "group",               &R::Property::hasGroup),
        row(&R::Property::hasGroup,        nullptr,               PipeOnly),
        row(&R::Property::assignable,      "assignable"),
        row(&R::Property::getter,          "getter"),
        row(&R::Property::setter,          "setter"),
        row(&R::Property::param,           "param"),
        row(&R::Property::note,            "onWindows",           NullWhenEmpty,    MayLackIt),
        row(&R::Property::declared,        "declared",            NullWhenInvalid),
        row(&R::Property::line,            nullptr,               PipeOnly),
    };
};
template <> struct Rows<R::Event> {
    static constexpr const char *record = "event";
    static constexpr auto list = std::tuple{
        row(&R::Event::declaration,        "declaration"),
        row(&R::Event::note,               "onWindows",           NullWhenEmpty,    MayLackIt),
        row(&R::Event::declared,           "declared",            NullWhenInvalid),
        row(&R::Event::line,               nullptr,               PipeOnly),
    };
};
template <> struct Rows<R::Class> {
    static constexpr const char *record = "class";
    static constexpr auto list = std::tuple{
        row(&R::Class::name,               "name"),
        row(&R::Class::superclass,         "superclass",          &R::Class::hasSuperclass, ClassesOnly),
        row(&R::Class::hasSuperclass,      nullptr,               PipeOnly),
        row(&R::Class::extension,          nullptr,               PipeOnly),
        row(&R::Class::dataSize,           "dataSize",            ClassesOnly),
        row(&R::Class::constructor,        "constructor",         ClassesOnly),
        row(&R::Class::destructor,         "destructor",          ClassesOnly),
        row(&R::Class::properties,         "properties",          ClassesOnly),
        row(&R::Class::methods,            "methods"),
        row(&R::Class::events,             "events",              ClassesOnly),
        row(&R::Class::note,               "onWindows",           NullWhenEmpty,    MayLackIt),
        row(&R::Class::line,               nullptr,               PipeOnly),
    };
};
template <> struct Rows<R::Entry> {
    static constexpr const char *record = "entry point";
    static constexpr auto list = std::tuple{
        row(&R::Entry::name,               "name"),
        row(&R::Entry::count,              "requests"),
        row(&R::Entry::startUp,            "startUp",             Always,           MayLackIt),
        row(&R::Entry::where,              "where",               Always,           MayLackIt),
    };
};
template <> struct Rows<R> {
    static constexpr const char *record = "report";
    static constexpr auto list = std::tuple{
        row(&R::plugin,                    "plugin"),
        row(&R::notesFile,                 "notesFile",           NullWhenEmpty,    MayLackIt),
        row(&R::fileSize,                  nullptr,               PipeOnly),
        row(&R::versions,                  "recordVersion",       Last,             MayLackIt),
        row(&R::versions,                  "recordVersionsAnnounced", UnlessExactlyOne),
        row(&R::entries,                   "entryPointsRequested", Always,          MayLackIt),
        row(&R::classes,                   "classes",             NotExtensions),
        row(&R::classes,                   "extensions",          Extensions),
        row(&R::globals,                   "globalMethods"),
        row(&R::undefinedTypes,            "undefinedTypes",      OmittedWhenEmpty),
        row(&R::inconsistencies,           "findings",            OmittedWhenEmpty),
        row(&R::interfaceLines,            nullptr,               PipeOnly),
        row(&R::notesDifferences,          nullptr,               PipeOnly),
        row(&R::notesFindings,             nullptr,               PipeOnly),
    };
};
// clang-format on

template <typename T>
concept Record = requires { Rows<T>::list; };

template <typename T>
struct IsList : std::false_type {};
template <typename T>
struct IsList<std::vector<T>> : std::true_type {};

// A rule that fits its field: a note's rule on a text, a list's on a list, a name for every row
// the report shows and none for those it does not.
template <typename Record, typename T>
constexpr bool fits(const Row<Record, T> &row) {
    if ((row.name == nullptr) != (row.shown == PipeOnly)) return false;
    if (row.whose == Whose::ClassesOnly && !std::is_same_v<Record, R::Class>) return false;
    switch (row.shown) {
    case NullUnless: return row.flag != nullptr;
    case NullWhenEmpty: return std::is_same_v<T, std::string>;
    case NullWhenInvalid: return std::is_same_v<T, R::Declared>;
    case OmittedWhenEmpty:
    case Last:
    case UnlessExactlyOne: return IsList<T>::value;
    case NotExtensions:
    case Extensions: return std::is_same_v<T, std::vector<R::Class>>;
    case Always:
    case PipeOnly: return true;
    }
    return false;
}

template <typename Record>
constexpr bool rowsFit() {
    return std::apply([](const auto &...row) { return (fits(row) && ...); }, Rows<Record>::list);
}
static_assert(rowsFit<Parameter>() && rowsFit<R::Declared>() && rowsFit<R::Method>() && rowsFit<R::Property>() &&
              rowsFit<R::Event>() && rowsFit<R::Class>() && rowsFit<R::Entry>() && rowsFit<R>());

}  // namespace testhost::rows
