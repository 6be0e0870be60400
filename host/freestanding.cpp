// The few C library functions a compiler may emit calls to on its own (structure copies, zeroing).
// The plugins link no C runtime, so they bring their own; the linker drops those never called.
// Built with -fno-tree-loop-distribute-patterns, so these loops stay loops.
#include <cstddef>

extern "C" {

void *memset(void *destination, int value, std::size_t count) {
    auto *d = static_cast<unsigned char *>(destination);
    while (count--) *d++ = static_cast<unsigned char>(value);
    return destination;
}

void *memcpy(void *destination, const void *source, std::size_t count) {
    auto *d = static_cast<unsigned char *>(destination);
    const auto *s = static_cast<const unsigned char *>(source);
    while (count--) *d++ = *s++;
    return destination;
}

void *memmove(void *destination, const void *source, std::size_t count) {
    auto *d = static_cast<unsigned char *>(destination);
    const auto *s = static_cast<const unsigned char *>(source);
    if (d < s) {
        while (count--) *d++ = *s++;
    } else {
        while (count--) d[count] = s[count];
    }
    return destination;
}

int memcmp(const void *left, const void *right, std::size_t count) {
    const auto *l = static_cast<const unsigned char *>(left);
    const auto *r = static_cast<const unsigned char *>(right);
    for (; count--; ++l, ++r)
        if (*l != *r) return *l < *r ? -1 : 1;
    return 0;
}

}  // extern "C"
