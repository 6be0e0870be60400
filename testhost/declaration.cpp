/*
 * Parses declarations such as "Bold(index as integer) as boolean" into a name, parameters and a
 * result type, and answers questions about type names. One Reader serves one text: its methods
 * share a position that moves forward and a Declaration that fills up as they go, and the first
 * break records its message and place there. Type names are compared without regard to case.
 */
#include "testhost/declaration.h"

#include <algorithm>
#include <cctype>

namespace testhost {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // tolower is undefined for negative values other than EOF, which a plain char above 127 can
    // be, hence the cast.
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The characters that end a name or a type.
bool endsWord(char c) { return c == ' ' || c == '(' || c == ')' || c == ','; }

// Reads a declaration left to right; the first break found stops it.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    Declaration read() {
        d_.name = word();
        if (d_.name.empty()) return broken("the name is empty");
        if (peek() == '(' && !parameterList()) return d_;
        // Nothing left after the name or the parameter list means no result type, which is valid;
        // anything left must be a whole result clause.
        if (at_ < text_.size() && !result()) return d_;
        d_.valid = true;
        return d_;
    }

  private:
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    void skipBlanks() {
        while (peek() == ' ') ++at_;
    }
    std::string word() {
        size_t start = at_;
        while (at_ < text_.size() && !endsWord(text_[at_])) ++at_;
        return std::string(text_.substr(start, at_ - start));
    }
    // " as " (any case) here, with any number of blanks either side; moves past it.
    bool as() {
        size_t start = at_;
        skipBlanks();
        // At least one blank must come before "as", and a word end or the end of the text after
        // it, so "x assembly" is no match. On failure the position goes back, blanks included.
        if (at_ > start && at_ + 2 <= text_.size() && lower(text_.substr(at_, 2)) == "as" &&
            (at_ + 2 == text_.size() || endsWord(text_[at_ + 2]))) {
            at_ += 2;
            skipBlanks();
            return true;
        }
        at_ = start;
        return false;
    }
    Declaration broken(std::string error, size_t at = std::string::npos) {
        d_.valid = false;
        d_.error = std::move(error);
        // Positions are reported from 1: a break at offset 0 is character 1. Without an explicit
        // place, the current position is used.
        d_.errorAt = (at == std::string::npos ? at_ : at) + 1;
        return d_;
    }

    bool parameterList() {
        size_t open = at_++;
        // Looking ahead for the ')' lets an unclosed list be reported at its '(': "Foo(a as
        // integer" breaks at character 4, not at the end of the text.
        if (text_.find(')', at_) == std::string_view::npos) {
            broken("the parameter list opened here is not closed", open);
            return false;
        }
        skipBlanks();
        if (peek() == ')') {
            ++at_;
            return true;
        }
        for (int number = 1;; ++number) {
            skipBlanks();
            std::string what = "parameter " + std::to_string(number);
            size_t start = at_;
            Parameter p{word(), ""};
            if (p.name.empty()) {
                broken(what + " is empty", start);
                return false;
            }
            if (!as()) {
                broken(what + " \"" + p.name + "\" has no \" as \" and type");
                return false;
            }
            // Offsets are stored in the order types() lists the types, parameters first and then
            // the result, so in a valid declaration the two lists match index by index.
            d_.typeOffsets.push_back(at_);
            p.type = word();
            if (p.type.empty()) {
                broken(what + " \"" + p.name + "\" has no type");
                return false;
            }
            d_.parameters.push_back(p);
            skipBlanks();
            if (peek() == ')') {
                ++at_;
                return true;
            }
            if (peek() != ',') {
                broken("text after the type of " + what + " where ',' or ')' should be");
                return false;
            }
            ++at_;
        }
    }

    bool result() {
        if (!as()) {
            // as() has put the position back before the blanks; skipping them again makes the
            // error point at the offending character itself.
            skipBlanks();
            broken(peek() == ')'   ? "this ')' closes no parameter list"
                   : peek() == '(' ? "a second parameter list"
                                   : "text where \" as \" and a result type or the end should be");
            return false;
        }
        d_.typeOffsets.push_back(at_);
        d_.result = word();
        if (d_.result.empty()) {
            broken("the result has no type");
            return false;
        }
        skipBlanks();
        if (at_ < text_.size()) {
            broken("text after the result type");
            return false;
        }
        return true;
    }

    std::string_view text_;
    size_t at_ = 0;
    Declaration d_;
};

// Levenshtein distance in a single row: before the pass for i, row[j] is the distance from the
// first i - 1 letters of a to the first j of b. The value about to be overwritten is kept in
// diagonal, as the next column needs it for a substitution.
size_t editDistance(const std::string &a, const std::string &b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

ValueKind kindOfType(std::string_view type) {
    std::string t = lower(type);
    if (t.empty()) return ValueKind::None;
    if (t == "integer") return ValueKind::Integer;
    if (t == "boolean") return ValueKind::Boolean;
    if (t == "single") return ValueKind::Single;
    if (t == "double") return ValueKind::Double;
    if (t == "string") return ValueKind::String;
    // Any other name counts as an object, a misspelt one too: "Integr" gives Object here.
    // isKnownTypeName is what tells the two apart.
    return ValueKind::Object;
}

const char *kindName(ValueKind kind) {
    switch (kind) {
    case ValueKind::None: return "none";
    case ValueKind::Integer: return "integer";
    case ValueKind::Boolean: return "boolean";
    case ValueKind::Single: return "single";
    case ValueKind::Double: return "double";
    case ValueKind::String: return "string";
    case ValueKind::Object: return "object";
    }
    return "?";
}

std::vector<std::string> Declaration::types() const {
    std::vector<std::string> out;
    for (const Parameter &p : parameters) out.push_back(p.type);
    if (!result.empty()) out.push_back(result);
    return out;
}

Declaration parseDeclaration(std::string_view text) { return Reader(text).read(); }

std::string whereItBreaks(const Declaration &d) {
    return d.valid ? "" : "at character " + std::to_string(d.errorAt) + ": " + d.error;
}

bool isKnownTypeName(std::string_view type) {
    std::string t = lower(type);
    return std::any_of(
        std::begin(KnownTypeNames), std::end(KnownTypeNames), [&](const char *k) { return lower(k) == t; });
}

std::string nearestName(std::string_view name, const std::vector<std::string> &candidates) {
    std::string folded = lower(name), best;
    size_t bestDistance = std::string::npos;
    for (const std::string &c : candidates) {
        size_t d = editDistance(folded, lower(c));
        // Strictly less, so the earliest candidate wins a tie. An exact match gives distance 0,
        // which the return below turns into no suggestion.
        if (d < bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    // One edit in three letters at most: "Integr" is Integer, "Foo" is nothing known.
    return bestDistance != std::string::npos && bestDistance > 0 && bestDistance * 3 <= folded.size() ? best : "";
}

}  // namespace testhost
