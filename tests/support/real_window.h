// A real top-level window for tests, created through USER32 (Wine's null graphics driver gives real
// windows without a display).
#pragma once

#include <windows.h>

namespace testsupport {

class RealWindow {
  public:
    explicit RealWindow(DWORD style = WS_OVERLAPPEDWINDOW) {
        static ATOM atom = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = DefWindowProcA;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "VRKTestWindow";
            return RegisterClassA(&wc);
        }();
        (void)atom;
        handle_ = CreateWindowExA(0,
                                  "VRKTestWindow",
                                  "test window",
                                  style,
                                  100,
                                  100,
                                  400,
                                  300,
                                  nullptr,
                                  nullptr,
                                  GetModuleHandleA(nullptr),
                                  nullptr);
    }
    ~RealWindow() {
        if (handle_) DestroyWindow(handle_);
    }
    RealWindow(const RealWindow &) = delete;
    RealWindow &operator=(const RealWindow &) = delete;

    HWND handle() const { return handle_; }
    DWORD style() const { return static_cast<DWORD>(GetWindowLongA(handle_, GWL_STYLE)); }
    // Replaces the whole style word, so start from style() to keep the other bits.
    void setStyle(DWORD style) const { SetWindowLongA(handle_, GWL_STYLE, static_cast<LONG>(style)); }

  private:
    HWND handle_ = nullptr;
};

}  // namespace testsupport
