// StandardAlertVRK: a program fills in the alert's texts and options, calls "Run", and gets a modal
// Windows message box; the button pressed lands in ResultButton.
//
// The class keeps the full property set the same alert has on another platform, so that a
// program's source compiles unchanged. "Run" reads only what a Windows message box can express:
// Error, Explanation, Type, WindowsButtons, WhichisDefaultButton, HelpButton and WindowsTitle. The
// other properties are stored and read back by the host and otherwise ignored.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "host/binding.h"
#include "menu/menu_library.h"

namespace {

// The alert's plugin data: one 32-bit slot per property, by offset.
enum AlertSlot : uint32_t {
    ErrorSlot = 0,                            // String: the text's first part
    MoveableSlot = 4,                         // Boolean
    TypeSlot = 8,                             // Integer: the icon
    ExplanationSlot = 12,                     // String: the text's second part
    HelpButtonSlot = 16,                      // Boolean: a Help button
    DefaultButtonCaptionSlot = 20,            // String
    UseDefaultDefaultButtonCaptionSlot = 24,  // Boolean
    CancelButtonCaptionSlot = 28,             // String
    UseDefaultCancelButtonCaptionSlot = 32,   // Boolean
    OtherButtonCaptionSlot = 36,              // String
    UseDefaultOtherButtonCaptionSlot = 40,    // Boolean
    WhichisDefaultButtonSlot = 44,            // Integer: the default button
    WhichisCancelButtonSlot = 48,             // Integer
    PositionSlot = 52,                        // Integer
    ResultButtonSlot = 56,                    // Integer: written by "Run"
    ResultErrorSlot = 60,                     // Integer: written by "Run"
    WindowsButtonsSlot = 64,                  // Integer: the button set
    WindowsTitleSlot = 68,                    // String: the caption
};
constexpr uint32_t AlertDataSize = 72;

// What ResultError holds while "Run" has shown no box, and after one was shown.
constexpr int32_t NoBoxShown = -1;
constexpr int32_t BoxShown = 0;

// The String slots "Close" and the destructor give back, in the order they give them back.
constexpr AlertSlot releasedSlots[] = {ErrorSlot,
                                       ExplanationSlot,
                                       DefaultButtonCaptionSlot,
                                       CancelButtonCaptionSlot,
                                       OtherButtonCaptionSlot,
                                       WindowsTitleSlot};

template <typename T>
T &slot(HostObject alert, AlertSlot offset) { return field<T>(alert, standardAlertClass, offset); }

// A Boolean slot: only its first byte carries the value.
bool flag(HostObject alert, AlertSlot offset) { return slot<uint8_t>(alert, offset) != 0; }

// The characters of a host string: they start one byte into its buffer. Nil is the empty text.
struct Text {
    const char *characters;
    uint32_t length;
};
Text textOf(HostString s) {
    if (s == nullptr) return {nullptr, 0};
    return {s->buffer + 1, s->length};
}

// A plain forward copy between blocks that do not overlap.
char *copyBytes(char *to, const char *from, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) to[i] = from[i];
    return to + count;
}

// The flags of the style word, one property at a time. A value outside a table adds no flag.
UINT iconStyle(int32_t type) {
    switch (type) {
    case 0: return MB_ICONHAND;
    case 1: return MB_ICONEXCLAMATION;
    case 2: return MB_ICONASTERISK;
    default: return 0;  // no icon
    }
}
// The WindowsButtons numbering is the alert's own, not Windows': 2 is Retry and Cancel, 5 is
// Abort, Retry and Ignore.
UINT buttonStyle(int32_t buttons) {
    switch (buttons) {
    case 1: return MB_OKCANCEL;
    case 2: return MB_RETRYCANCEL;
    case 3: return MB_YESNO;
    case 4: return MB_YESNOCANCEL;
    case 5: return MB_ABORTRETRYIGNORE;
    default: return MB_OK;  // a single OK button
    }
}
UINT defaultButtonStyle(int32_t which) {
    switch (which) {
    case 2: return MB_DEFBUTTON2;
    case 3: return MB_DEFBUTTON3;
    case 4: return MB_DEFBUTTON4;
    default: return MB_DEFBUTTON1;
    }
}

// The text block holds Error, a carriage return and a line feed, Explanation and three zero bytes.
constexpr uint64_t TextBlockExtra = 5;
// The largest block GlobalAlloc can be asked for.
constexpr uint64_t LargestBlock = static_cast<SIZE_T>(-1);

}  // namespace

extern "C" {

// ---- StandardAlertVRK method 1: "Run" -----------------------------------------------------------
// Shows the alert as a modal message box with no owner window and waits for the user to close it.
// ResultButton gets the Windows code of the button pressed (IDOK 1 ... IDNO 7), or 0 when
// MessageBoxA fails; ResultError is 0 once a box was shown and stays -1 when none could be.
static void alert_run(HostObject alert) {
    // 1. The results of an earlier run, or the program's own values, go first.
    slot<int32_t>(alert, ResultButtonSlot) = 0;
    slot<int32_t>(alert, ResultErrorSlot) = NoBoxShown;

    // 2. The two parts of the text.
    Text error = textOf(slot<HostString>(alert, ErrorSlot));
    Text explanation = textOf(slot<HostString>(alert, ExplanationSlot));

    // 3. The block, zero-filled. The size is summed in 64 bits: host string lengths are 32-bit
    //    words, and a sum that wrapped around would give a short block that step 4 overruns. A size
    //    GlobalAlloc cannot be asked for is a failed allocation.
    uint64_t size = uint64_t{error.length} + explanation.length + TextBlockExtra;
    if (size > LargestBlock) return;
    auto *block = static_cast<char *>(GlobalAlloc(GMEM_ZEROINIT, static_cast<SIZE_T>(size)));
    if (block == nullptr) return;

    // 4. Error, CR LF (always, also between empty parts), Explanation; the last three bytes stay
    //    zero, which ends the text.
    char *next = copyBytes(block, error.characters, error.length);
    *next++ = '\r';
    *next++ = '\n';
    copyBytes(next, explanation.characters, explanation.length);

    // 5. The style word.
    UINT style = iconStyle(slot<int32_t>(alert, TypeSlot)) | buttonStyle(slot<int32_t>(alert, WindowsButtonsSlot)) |
                 defaultButtonStyle(slot<int32_t>(alert, WhichisDefaultButtonSlot)) |
                 (flag(alert, HelpButtonSlot) ? MB_HELP : 0);

    // 6. The caption straight from the title's own buffer, which the host keeps zero-terminated;
    //    without a title Windows shows its default caption.
    HostString title = slot<HostString>(alert, WindowsTitleSlot);
    const char *caption = title != nullptr ? title->buffer + 1 : nullptr;

    // 7.-8. The box; it returns when the user has closed it.
    int pressed = MessageBoxA(nullptr, block, caption, style);
    slot<int32_t>(alert, ResultButtonSlot) = pressed;
    slot<int32_t>(alert, ResultErrorSlot) = BoxShown;

    // 9.
    GlobalFree(block);
}

// ---- StandardAlertVRK method 2: "Close", also the destructor ------------------------------------
// Gives back the string each String slot holds and sets the slot to nil; nil slots are skipped, so
// "Close" may run any number of times before the destructor. The slots are cleared even when the
// host has no REALUnlockString. Nothing else changes: the alert stays usable.
static void alert_close(HostObject alert) {
    for (AlertSlot offset : releasedSlots) {
        HostString &held = slot<HostString>(alert, offset);
        if (held == nullptr) continue;
        host::REALUnlockString(held);
        held = nullptr;
    }
}

}  // extern "C"

// StandardAlertVRK properties, in registration order (not slot order): PROPERTY(#, name, type, slot).
// Every one is a slot the host reads and writes itself.
#define ALERT_PROPERTIES(PROPERTY)                                                                \
    PROPERTY( 1, "Type",                           "Integer", TypeSlot)                           \
    PROPERTY( 2, "Error",                          "String",  ErrorSlot)                          \
    PROPERTY( 3, "Moveable",                       "Boolean", MoveableSlot)                       \
    PROPERTY( 4, "Explanation",                    "String",  ExplanationSlot)                    \
    PROPERTY( 5, "HelpButton",                     "Boolean", HelpButtonSlot)                     \
    PROPERTY( 6, "DefaultButtonCaption",           "String",  DefaultButtonCaptionSlot)           \
    PROPERTY( 7, "UseDefaultDefaultButtonCaption", "Boolean", UseDefaultDefaultButtonCaptionSlot) \
    PROPERTY( 8, "CancelButtonCaption",            "String",  CancelButtonCaptionSlot)            \
    PROPERTY( 9, "UseDefaultCancelButtonCaption",  "Boolean", UseDefaultCancelButtonCaptionSlot)  \
    PROPERTY(10, "OtherButtonCaption",             "String",  OtherButtonCaptionSlot)             \
    PROPERTY(11, "UseDefaultOtherButtonCaption",   "Boolean", UseDefaultOtherButtonCaptionSlot)   \
    PROPERTY(12, "WhichisDefaultButton",           "Integer", WhichisDefaultButtonSlot)           \
    PROPERTY(13, "WhichisCancelButton",            "Integer", WhichisCancelButtonSlot)            \
    PROPERTY(14, "Position",                       "Integer", PositionSlot)                       \
    PROPERTY(15, "ResultButton",                   "Integer", ResultButtonSlot)                   \
    PROPERTY(16, "ResultError",                    "Integer", ResultErrorSlot)                    \
    PROPERTY(17, "WindowsButtons",                 "Integer", WindowsButtonsSlot)                 \
    PROPERTY(18, "WindowsTitle",                   "String",  WindowsTitleSlot)

#define PROPERTY_RECORD(n, nameText, typeText, offset)                                                  \
    {.name = nameText, .type = typeText, .getter = VRK_STANDARD_ACCESSOR, .setter = VRK_STANDARD_ACCESSOR, \
     .param = offset},
static const PropertyDefinition alertProperties[] = {ALERT_PROPERTIES(PROPERTY_RECORD)};

#undef ALERT_PROPERTIES
#undef PROPERTY_RECORD

static_assert(countOf(alertProperties) == 18);

// StandardAlertVRK methods, in registration order; neither can be assigned.
static const MethodDefinition alertMethods[] = {
    {VRK_FUNCTION(alert_run), nullptr, "Run"},
    {VRK_FUNCTION(alert_close), nullptr, "Close"},
};

static_assert(countOf(alertMethods) == 2);

// Writable: the host writes dataOffset into the record when it takes it. No constructor: the host
// hands out zero-filled data, so every String slot starts nil.
ClassDefinition standardAlertClass = {
    .version = RecordVersion,
    .name = "StandardAlertVRK",
    .dataSize = AlertDataSize,
    .destructor = VRK_FUNCTION(alert_close),
    .properties = alertProperties,
    .propertyCount = countOf(alertProperties),
    .methods = alertMethods,
    .methodCount = countOf(alertMethods),
};
