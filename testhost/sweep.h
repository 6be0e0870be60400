// The fixed-result sweep: calls every function that a notes file says gives a fixed
// result or does nothing, once with all-zero arguments and once with non-zero ones (odd integers,
// true booleans, real strings and objects, non-zero floating-point values), once only when it takes
// no parameters; each finding says what the call passed. It checks
//   - the result, read in the representation of the declared result type (a Boolean as the 8 bits
//     of AL, which must be 0 or 1; Single and Double from the x87 result register, which only
//     those functions may use);
//   - that the instance's plugin data and everything around it are unchanged;
//   - that the function called nothing in the host.
#pragma once

#include <string>
#include <vector>

#include "testhost/notes_file.h"
#include "testhost/plugin_host.h"

namespace testhost {

// The most argument words the sweep passes to one function (a Double takes two); a function
// whose declaration needs more is a finding and is not called.
inline constexpr int MostSweptArgumentWords = 16;

struct SweepResult {
    std::vector<std::string> findings;  // one text per finding; empty when all behaved as noted
    int functionsCalled = 0;            // each called with both argument sets (one, without parameters)
};

// `described` and `expected` must already agree line for line (compare their texts first).
SweepResult sweepFixedResults(PluginHost &host, const std::vector<DescribedLine> &described,
                              const std::vector<NotesLine> &expected);

}  // namespace testhost
