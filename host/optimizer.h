// What the plugins ask of the optimiser, said once in words both compilers understand (GCC and
// clang): where a function must stay a real, separate call, and where a value must be taken as
// unknown at one point of the code. Each costs no instruction of its own.
#pragma once

#include <cstdint>

// The function keeps a body and an address of its own, and its callers really call it: never
// inlined into them. Pair it with host::markRead for the arguments and host::opaque for the
// result, so that no caller can drop an argument or work the answer out for itself.
#define VRK_SEPARATE_FUNCTION __attribute__((noinline))

namespace host {

// The value, passed through an empty assembly statement: the optimiser can no longer see what it
// is, so it cannot fold it into a caller, and nothing that uses the result can be evaluated before
// this point (in particular not ahead of a branch that leads here).
[[gnu::always_inline]] inline int32_t opaque(int32_t value) {
    __asm__("" : "+r"(value));
    return value;
}
[[gnu::always_inline]] inline double opaque(double value) {
    __asm__("" : "+x"(value));  // kept in an SSE register: the plugins do SSE2 arithmetic
    return value;
}

// Counts the arguments as read where they are, without an instruction: a caller must pass them.
template <typename Value>
[[gnu::always_inline]] inline void markRead(Value value) {
    __asm__("" : : "r"(value));
}
template <typename First, typename... Rest>
[[gnu::always_inline]] inline void markRead(First first, Rest... rest) {
    markRead(first);
    markRead(rest...);
}

}  // namespace host
