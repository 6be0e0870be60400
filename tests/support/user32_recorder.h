// Records every call a plugin makes to the seven USER32 window functions, by swapping the plugin's
// import slots for recorders that log the call and pass it on to Windows.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "testhost/pe_image.h"

namespace testsupport {

struct User32Call {
    std::string function;
    HWND window;
    intptr_t argument;  // the index, command or menu; 0 where the function takes none
};

class User32Recorder {
  public:
    explicit User32Recorder(HMODULE plugin);
    ~User32Recorder();
    User32Recorder(const User32Recorder &) = delete;
    User32Recorder &operator=(const User32Recorder &) = delete;
    // Whether every import slot of the seven functions was found and swapped.
    bool installed() const { return hooks_.installed(); }
    const std::vector<User32Call> &calls() const;
    void clear();

  private:
    testhost::ImportHooks hooks_;
};

}  // namespace testsupport
