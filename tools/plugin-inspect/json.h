// JSON values as plugin-inspect writes and reads its reports: a value tree, the one printer that
// lays a report out, and a reader for reports written earlier (--upgrade-report). Numbers are kept
// as the text they were written in; texts are UTF-8.
#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace inspect {

struct Json {
    enum Kind { Null, Flag, Number, Text, List, Object };
    Kind kind = Null;
    bool flag = false;
    std::string text;               // a number's digits, a text
    std::vector<Json> items;        // a list's items; an object's values
    std::vector<std::string> keys;  // an object's keys, in order, one per value

    static Json null() { return {}; }
    static Json of(bool b);
    template <std::integral N>
        requires(!std::same_as<N, bool>)
    static Json of(N n) {
        return number(std::to_string(n));
    }
    static Json number(std::string digits);
    static Json of(std::string s);
    static Json of(const char *s) { return of(std::string(s)); }
    static Json list() { return ofKind(List); }
    static Json object() { return ofKind(Object); }
    static Json ofKind(Kind k) {
        Json v;
        v.kind = k;
        return v;
    }

    void add(std::string key, Json value);
    Json *find(std::string_view key);
    const Json *find(std::string_view key) const;
};

// The report's layout: the outermost object, and each object that holds a list of its own, is
// written one field a line, with each item of its lists on a line of its own unless the items are
// numbers; everything else is written on one line. Ends with a newline.
std::string printJson(const Json &value);
// The value on one line, as a report's member records are written; no newline.
std::string printJsonLine(const Json &value);

// A document read no deeper than this (a report nests 8 deep).
inline constexpr size_t MaxJsonDepth = 16;

// False, with `error` saying where and why, for text that is not one JSON value.
bool readJson(std::string_view text, Json &out, std::string &error);

}  // namespace inspect
