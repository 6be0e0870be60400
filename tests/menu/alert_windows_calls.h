// Watches and steers the three Windows functions the alert calls, by swapping the plugin's own
// import slots for GlobalAlloc, MessageBoxA and GlobalFree. The stand-in MessageBoxA shows no box:
// it records what it was given and answers the button a test chose.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "testhost/pe_image.h"

namespace menutest {

struct WindowsCall {
    enum Function { GlobalAlloc, MessageBoxA, GlobalFree } function;
    explicit WindowsCall(Function f) : function(f) {}
    void *block = nullptr;  // GlobalAlloc: the block it gave; MessageBoxA: the text; GlobalFree: its argument
    // GlobalAlloc
    UINT flags = 0;
    SIZE_T size = 0;
    // MessageBoxA
    HWND owner = nullptr;
    const char *caption = nullptr;  // the address it got
    UINT style = 0;
    std::string blockBytes;   // the whole text block as MessageBoxA saw it
    std::string captionText;  // up to the zero byte; empty for no caption
};
const char *functionName(WindowsCall::Function f);

class AlertWindowsCalls {
  public:
    explicit AlertWindowsCalls(HMODULE plugin);
    ~AlertWindowsCalls();
    AlertWindowsCalls(const AlertWindowsCalls &) = delete;
    AlertWindowsCalls &operator=(const AlertWindowsCalls &) = delete;

    // Whether all three import slots were found and swapped.
    bool installed() const;
    const std::vector<WindowsCall> &calls() const;
    std::vector<WindowsCall> callsOf(WindowsCall::Function f) const;
    // "GlobalAlloc MessageBoxA GlobalFree": the calls in order, for messages.
    std::string sequence() const;

    // GlobalAlloc answers null from now on. Sizes above a few megabytes are always refused.
    void failAllocations(bool fail);
    // What the stand-in MessageBoxA returns (IDOK unless told); 0 plays a failing MessageBoxA.
    void answer(int button);
    // Runs inside MessageBoxA, while the box would be up.
    void whileBoxIsUp(std::function<void()> action);

  private:
    testhost::ImportHooks hooks_;
};

}  // namespace menutest
