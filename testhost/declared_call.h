// Calls a plugin function the way its declaration says the host calls it. The C++ values a test
// passes are checked against the declared parameters before the call, and the result is read as
// the declared result type:
//
//     int32_t n = host.callGlobal<int32_t>("Add", 5);                    // Add(n as Integer) as Integer
//     bool on = host.callMethod<bool>("window", "IsZoomed", w);          // IsZoomed as Boolean
//     HostString s = host.callMethod<HostString>("ShelfVRK", "Title", self);
//
// Each C++ type passes as one kind of value, in the words the host passes it:
//
//     integers (not bool, at most 32 bits)   Integer   one word
//     bool                                   Boolean   one word, 0 or 1
//     float                                  Single    one word
//     double                                 Double    two words
//     HostString                             String    one word
//     HostObject                             any class one word
//     nullptr                                nil: a String or any class
//
// A call whose values differ from the declaration in number or kind, or whose C++ result is not the
// declared result's kind, is not made: DeclarationMismatch says both texts, and the host notes it
// among its problems. `void` as the C++ result reads the declared result and drops it. A Boolean
// result other than 0 or 1 in AL is a problem of the host too. The raw call<> (plugin_host.h)
// stays for functions no declaration describes (accessors, constructors, destructors).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "host/records.h"
#include "testhost/declaration.h"

namespace testhost {

class DeclarationMismatch : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What a test's call passes and expects, as kinds of value; Nil where it passes nullptr.
struct CallShape {
    static constexpr ValueKind Nil = static_cast<ValueKind>(-1);
    std::vector<ValueKind> arguments;
    ValueKind result;  // None for void
};

// Why `shape` does not fit the declaration `text` ("the call Add(integer) as integer does not
// match the declaration Add(n as Double) as Integer: argument 1 is an integer where a Double is
// declared"); empty when it fits.
std::string mismatchOf(const std::string &text, const Declaration &declared, const CallShape &shape);

// A Boolean result as the host reads it; AL other than 0 or 1 is noted among the active host's
// problems (and read as true).
bool booleanResult(uint8_t al);

namespace detail {

template <typename T>
constexpr ValueKind kindOfValue() {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_void_v<U>)
        return ValueKind::None;
    else if constexpr (std::is_same_v<U, bool>)
        return ValueKind::Boolean;
    else if constexpr (std::is_same_v<U, std::nullptr_t>)
        return CallShape::Nil;
    else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) {
        static_assert(sizeof(U) <= 4, "an Integer is 32 bits");
        return ValueKind::Integer;
    } else if constexpr (std::is_same_v<U, float>)
        return ValueKind::Single;
    else if constexpr (std::is_same_v<U, double>)
        return ValueKind::Double;
    else if constexpr (std::is_same_v<U, HostString>)
        return ValueKind::String;
    else {
        static_assert(std::is_same_v<U, HostObject>,
                      "a value the host passes: integer, bool, float, double, "
                      "HostString, HostObject or nullptr");
        return ValueKind::Object;
    }
}

template <typename Result, typename... Args>
CallShape shapeOf() {
    return {{kindOfValue<Args>()...}, kindOfValue<Result>()};
}

// A value in the words the host passes it.
template <typename T>
auto wire(T value) {
    if constexpr (std::is_same_v<T, bool>)
        return static_cast<BooleanArgument>(value ? 1 : 0);
    else if constexpr (std::is_same_v<T, std::nullptr_t>)
        return static_cast<void *>(nullptr);
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return static_cast<int32_t>(value);
    else
        return value;
}

// The declared result `read` as the test's Result (void drops it); the kinds were matched before.
template <typename Result, typename Read>
Result resultAs(Read read) {
    if constexpr (std::is_void_v<Result>)
        return;
    else if constexpr (std::is_convertible_v<Read, Result>)
        return static_cast<Result>(read);
    else
        return Result{};
}

template <typename Result, typename Read, typename... Words>
Result callReading(PluginFunction fn, Words... words) {
    if constexpr (std::is_void_v<Read>) {
        reinterpret_cast<void (*)(Words...)>(fn)(words...);
        if constexpr (!std::is_void_v<Result>) return Result{};
    } else if constexpr (std::is_same_v<Read, bool>) {
        return resultAs<Result>(booleanResult(reinterpret_cast<uint8_t (*)(Words...)>(fn)(words...)));
    } else {
        return resultAs<Result>(reinterpret_cast<Read (*)(Words...)>(fn)(words...));
    }
}

// Calls `fn` with `words`, reading the result in the declared kind's representation.
template <typename Result, typename... Words>
Result callAsDeclared(PluginFunction fn, ValueKind declaredResult, Words... words) {
    switch (declaredResult) {
    case ValueKind::Integer: return callReading<Result, int32_t>(fn, words...);
    case ValueKind::Boolean: return callReading<Result, bool>(fn, words...);
    case ValueKind::Single: return callReading<Result, float>(fn, words...);
    case ValueKind::Double: return callReading<Result, double>(fn, words...);
    case ValueKind::String: return callReading<Result, HostString>(fn, words...);
    case ValueKind::Object: return callReading<Result, HostObject>(fn, words...);
    default: return callReading<Result, void>(fn, words...);
    }
}

}  // namespace detail

}  // namespace testhost
