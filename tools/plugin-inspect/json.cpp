/*
 * Builds, prints and reads JSON as a tree of Json values. An object keeps its keys and its items
 * in two parallel sequences, in the order they were added, which is also the order they are
 * printed in. Printing descends through the tree, appending to one string, and decides at each
 * level whether a value stays on one line. Reading is a recursive descent with a single position
 * that stops at the first error and reports its byte. Numbers remain text in both directions, so
 * none is rounded.
 */
#include "tools/plugin-inspect/json.h"

#include <cstdio>

#include "tools/plugin-inspect/text_encoding.h"

namespace inspect {

Json Json::of(bool b) {
    Json v = ofKind(Flag);
    v.flag = b;
    return v;
}
// The digits are printed exactly as given, without quotes or a check, so the caller must pass a
// valid JSON number.
Json Json::number(std::string digits) {
    Json v = ofKind(Number);
    v.text = std::move(digits);
    return v;
}
Json Json::of(std::string s) {
    Json v = ofKind(Text);
    v.text = std::move(s);
    return v;
}

// The two sequences must grow together, because a key belongs to the item at the same index. A key
// that is already there is not replaced but added a second time.
void Json::add(std::string key, Json value) {
    keys.push_back(std::move(key));
    items.push_back(std::move(value));
}

// Searches from the front, so the first of two equal keys wins. A list has no keys and gives null.
// The result points into `items`; do not keep it across a later add.
const Json *Json::find(std::string_view key) const {
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return &items[i];
    return nullptr;
}
// Casting const away is allowed here because this overload is called only on an object that is not
// const.
Json *Json::find(std::string_view key) { return const_cast<Json *>(static_cast<const Json *>(this)->find(key)); }

namespace {

// ---- Writing -----------------------------------------------------------------------------------

std::string hex4(unsigned c) {
    // Seven bytes are needed: the backslash, the u, four digits and the closing zero.
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04x", c);
    return buf;
}

// Every text is UTF-8 already; controls are escaped, and so are the C1 controls, which stand for
// bytes the host's code page leaves unassigned.
std::string quoted(const std::string &s) {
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
                out += hex4(c);
            } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0) {
                out += hex4(static_cast<unsigned char>(s[i + 1]));
                ++i;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// Looks at the direct items only; a list inside a nested object does not count.
bool holdsList(const Json &v) {
    for (const Json &item : v.items)
        if (item.kind == Json::List) return true;
    return false;
}

bool allNumbers(const Json &v) {
    for (const Json &item : v.items)
        if (item.kind != Json::Number) return false;
    return true;
}

// Declared ahead because print and the two functions below call one another.
void print(const Json &v, const std::string &indent, bool oneLine, std::string &out);

void printList(const Json &v, const std::string &indent, bool oneLine, std::string &out) {
    if (v.items.empty()) {
        out += "[]";
        return;
    }
    // A list of numbers stays on one line even in the spread-out layout, as in [1, 2, 3]. The
    // choice is handed down, so nothing inside a one-line value can start a new line.
    bool inLine = oneLine || allNumbers(v);
    out += inLine ? "[" : "[\n";
    for (size_t i = 0; i < v.items.size(); ++i) {
        if (!inLine) out += indent + "  ";
        print(v.items[i], indent + "  ", inLine, out);
        if (i + 1 < v.items.size()) out += inLine ? ", " : ",\n";
    }
    out += inLine ? "]" : "\n" + indent + "]";
}

void printObject(const Json &v, const std::string &indent, bool oneLine, std::string &out, bool top = false) {
    // An object is opened out only if one of its direct items is a list, or if it is the outermost
    // one: {"a": 1} inside a list stays on a single line.
    bool inLine = !top && (oneLine || !holdsList(v));
    out += inLine ? "{" : "{\n";
    for (size_t i = 0; i < v.items.size(); ++i) {
        if (!inLine) out += indent + "  ";
        out += quoted(v.keys[i]) + ": ";
        print(v.items[i], indent + "  ", inLine, out);
        if (i + 1 < v.items.size()) out += inLine ? ", " : ",\n";
    }
    out += inLine ? "}" : "\n" + indent + "}";
}

void print(const Json &v, const std::string &indent, bool oneLine, std::string &out) {
    switch (v.kind) {
    case Json::Null: out += "null"; return;
    case Json::Flag: out += v.flag ? "true" : "false"; return;
    case Json::Number: out += v.text; return;
    case Json::Text: out += quoted(v.text); return;
    case Json::List: printList(v, indent, oneLine, out); return;
    case Json::Object: printObject(v, indent, oneLine, out); return;
    }
}

// ---- Reading -----------------------------------------------------------------------------------

class Reader {
  public:
    // Keeps a view and not a copy, so the text must outlive the reader.
    explicit Reader(std::string_view text) : text_(text) {}

    // Takes exactly one value with blanks around it; anything left over is an error. The outermost
    // value has depth 1.
    bool document(Json &out) {
        if (!value(out, 1)) return false;
        blanks();
        return at_ == text_.size() || fail("text after the value");
    }
    std::string error;

  private:
    bool fail(const std::string &why) {
        // Only the first error is kept. It is the innermost and most exact one, and callers
        // further out may call fail again without covering it. Positions count from 1.
        if (error.empty()) error = "at byte " + std::to_string(at_ + 1) + ": " + why;
        return false;
    }
    void blanks() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    // Moves on only after a full match, so it serves both as a test and as a step. What follows
    // the word is left to the caller: in "truex" the x is rejected there.
    bool word(std::string_view w) {
        if (text_.substr(at_, w.size()) != w) return false;
        at_ += w.size();
        return true;
    }
    bool value(Json &out, size_t depth) {
        blanks();
        if (at_ == text_.size()) return fail("the text ends where a value should be");
        char c = text_[at_];
        if (c == '{' || c == '[') {
            // Checked before going down a level, which bounds the recursion and with it the stack
            // that a hostile or damaged text could use.
            if (depth > MaxJsonDepth) return fail("nested deeper than " + std::to_string(MaxJsonDepth));
            return c == '{' ? object(out, depth) : list(out, depth);
        }
        if (c == '"') {
            out = Json::of("");
            return string(out.text);
        }
        if (word("true")) return out = Json::of(true), true;
        if (word("false")) return out = Json::of(false), true;
        if (word("null")) return out = Json::null(), true;
        return number(out);
    }
    bool object(Json &out, size_t depth) {
        out = Json::object();
        ++at_;
        blanks();
        if (word("}")) return true;
        for (;;) {
            blanks();
            std::string key;
            // Reached after a comma too, so {"a": 1,} fails here: a closing brace is accepted only
            // straight after the opening one or after a value.
            if (at_ >= text_.size() || text_[at_] != '"') return fail("a key should be here");
            if (!string(key)) return false;
            blanks();
            if (!word(":")) return fail("':' should follow the key");
            Json v;
            if (!value(v, depth + 1)) return false;
            out.add(std::move(key), std::move(v));
            blanks();
            if (word("}")) return true;
            if (!word(",")) return fail("',' or '}' should be here");
        }
    }
    bool list(Json &out, size_t depth) {
        out = Json::list();
        ++at_;
        blanks();
        if (word("]")) return true;
        for (;;) {
            Json v;
            // After a comma a value is required, so [1,] fails as "not a JSON value".
            if (!value(v, depth + 1)) return false;
            out.items.push_back(std::move(v));
            blanks();
            if (word("]")) return true;
            if (!word(",")) return fail("',' or ']' should be here");
        }
    }
    bool digits() {
        size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
        return at_ > start;
    }
    bool number(Json &out) {
        size_t start = at_;
        word("-");
        // A leading zero ends the whole part. In "01" the 0 is the number and the 1 is left over,
        // to be refused by whoever asked for the value.
        if (!word("0") && !digits()) return fail("not a JSON value");
        if (word(".") && !digits()) return fail("a fraction without digits");
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (!word("+")) word("-");
            if (!digits()) return fail("an exponent without digits");
        }
        out = Json::number(std::string(text_.substr(start, at_ - start)));
        return true;
    }
    bool hex(unsigned &u) {
        // The position never passes the end of the text, so the subtraction cannot wrap round.
        if (text_.size() - at_ < 4) return fail("a \\u escape without four hexadecimal digits");
        u = 0;
        for (int i = 0; i < 4; ++i) {
            char c = text_[at_++];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0) return fail("a \\u escape without four hexadecimal digits");
            u = u * 16 + static_cast<unsigned>(d);
        }
        return true;
    }
    // Called with the position just after the backslash.
    bool escape(std::string &out) {
        if (at_ == text_.size()) return fail("the text ends inside a string");
        char c = text_[at_++];
        switch (c) {
        case '"':
        case '\\':
        case '/': out += c; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: return fail("an unknown escape");
        }
        unsigned u = 0;
        if (!hex(u)) return false;
        if (u >= 0xDC00 && u < 0xE000) return fail("a low surrogate without a high one");
        if (u >= 0xD800 && u < 0xDC00) {
            unsigned low = 0;
            if (!word("\\u") || !hex(low) || low < 0xDC00 || low >= 0xE000)
                return fail("a high surrogate without a low one");
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, u);
        return true;
    }
    // Expects the position on the opening quote, which it skips, and appends to `out`. Bytes from
    // 0x80 up are copied unchanged.
    bool string(std::string &out) {
        ++at_;
        for (;;) {
            if (at_ == text_.size()) return fail("the text ends inside a string");
            auto c = static_cast<unsigned char>(text_[at_]);
            if (c < 0x20) return fail("a control character inside a string");
            ++at_;
            if (c == '"') return true;
            if (c == '\\') {
                if (!escape(out)) return false;
            } else {
                out += static_cast<char>(c);
            }
        }
    }

    std::string_view text_;
    size_t at_ = 0;
};

}  // namespace

// The outermost object is always opened out, even without a list in it, and the text ends with a
// newline.
std::string printJson(const Json &value) {
    std::string out;
    if (value.kind == Json::Object)
        printObject(value, "", false, out, true);
    else
        print(value, "", false, out);
    return out + "\n";
}

// Everything on one line and without a newline at the end, so the caller decides what follows.
std::string printJsonLine(const Json &value) {
    std::string out;
    print(value, "", true, out);
    return out;
}

// On failure `error` holds the message and `out` may already hold part of the value; on success
// `error` is left as it was.
bool readJson(std::string_view text, Json &out, std::string &error) {
    Reader reader(text);
    if (reader.document(out)) return true;
    error = reader.error;
    return false;
}

}  // namespace inspect
