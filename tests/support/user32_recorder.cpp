#include "tests/support/user32_recorder.h"

namespace testsupport {

namespace {

// calls() hands out a reference to this vector, so a list a test still holds empties with clear()
// or with the next recorder; copy it to keep it.
std::vector<User32Call> recorded;

void *originalGetWindowLongA, *originalSetWindowLongA, *originalShowWindow, *originalIsIconic, *originalIsZoomed,
    *originalGetMenu, *originalSetMenu;

// Taking F from decltype of the real function keeps its WINAPI calling convention in the cast; in
// a 32-bit process a wrong one would unbalance the stack.
template <typename F>
F original(void *address) {
    return reinterpret_cast<F>(address);
}

LONG WINAPI recordGetWindowLongA(HWND w, int index) {
    recorded.push_back({"GetWindowLongA", w, index});
    return original<decltype(&GetWindowLongA)>(originalGetWindowLongA)(w, index);
}
LONG WINAPI recordSetWindowLongA(HWND w, int index, LONG value) {
    recorded.push_back({"SetWindowLongA", w, index});
    return original<decltype(&SetWindowLongA)>(originalSetWindowLongA)(w, index, value);
}
BOOL WINAPI recordShowWindow(HWND w, int command) {
    // Logged before the call goes on, because ShowWindow can send messages whose handlers may call
    // these functions again; the outer call then stands first.
    recorded.push_back({"ShowWindow", w, command});
    return original<decltype(&ShowWindow)>(originalShowWindow)(w, command);
}
BOOL WINAPI recordIsIconic(HWND w) {
    recorded.push_back({"IsIconic", w, 0});
    return original<decltype(&IsIconic)>(originalIsIconic)(w);
}
BOOL WINAPI recordIsZoomed(HWND w) {
    recorded.push_back({"IsZoomed", w, 0});
    return original<decltype(&IsZoomed)>(originalIsZoomed)(w);
}
HMENU WINAPI recordGetMenu(HWND w) {
    recorded.push_back({"GetMenu", w, 0});
    return original<decltype(&GetMenu)>(originalGetMenu)(w);
}
BOOL WINAPI recordSetMenu(HWND w, HMENU menu) {
    recorded.push_back({"SetMenu", w, reinterpret_cast<intptr_t>(menu)});
    return original<decltype(&SetMenu)>(originalSetMenu)(w, menu);
}

}  // namespace

User32Recorder::User32Recorder(HMODULE plugin)
    : hooks_(plugin, {
                         {"user32.dll",
                          "GetWindowLongA",
                          reinterpret_cast<void *>(&recordGetWindowLongA),
                          &originalGetWindowLongA},
                         {"user32.dll",
                          "SetWindowLongA",
                          reinterpret_cast<void *>(&recordSetWindowLongA),
                          &originalSetWindowLongA},
                         {"user32.dll", "ShowWindow", reinterpret_cast<void *>(&recordShowWindow), &originalShowWindow},
                         {"user32.dll", "IsIconic", reinterpret_cast<void *>(&recordIsIconic), &originalIsIconic},
                         {"user32.dll", "IsZoomed", reinterpret_cast<void *>(&recordIsZoomed), &originalIsZoomed},
                         {"user32.dll", "GetMenu", reinterpret_cast<void *>(&recordGetMenu), &originalGetMenu},
                         {"user32.dll", "SetMenu", reinterpret_cast<void *>(&recordSetMenu), &originalSetMenu},
                     }) {
    // Runs after hooks_ is built, so entries left by an earlier recorder do not show up in this
    // one.
    recorded.clear();
}

User32Recorder::~User32Recorder() = default;

const std::vector<User32Call> &User32Recorder::calls() const { return recorded; }
void User32Recorder::clear() { recorded.clear(); }

}  // namespace testsupport
