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
#include "host/rows.h"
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
constexpr AlertSlot releasedSlots[] = {
    ErrorSlot,
    ExplanationSlot,
    DefaultButtonCaptionSlot,
    CancelButtonCaptionSlot,
    OtherButtonCaptionSlot,
    WindowsTitleSlot,
};

template <typename T>
T &slot(HostObject alert, AlertSlot offset) {
    return field<T>(alert, standardAlertClass, offset);
}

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
static void standardAlert_method_1(HostObject alert) {
    // The results of an earlier run, or the program's own values, go first: a run that shows no
    // box leaves ResultButton 0 and ResultError -1.
    slot<int32_t>(alert, ResultButtonSlot) = 0;
    slot<int32_t>(alert, ResultErrorSlot) = NoBoxShown;

    Text error = textOf(slot<HostString>(alert, ErrorSlot));
    Text explanation = textOf(slot<HostString>(alert, ExplanationSlot));

    // The text block, zero-filled. Its size is summed in 64 bits: host string lengths are 32-bit
    // words, and a sum that wrapped around would give a short block that the copies below overrun.
    // A size GlobalAlloc cannot be asked for is a failed allocation.
    uint64_t size = uint64_t{error.length} + explanation.length + TextBlockExtra;
    if (size > LargestBlock) return;
    auto *block = static_cast<char *>(GlobalAlloc(GMEM_ZEROINIT, static_cast<SIZE_T>(size)));
    if (block == nullptr) return;

    // Error, CR LF (always, also between empty parts), Explanation; the last three bytes stay
    // zero, which ends the text.
    char *next = copyBytes(block, error.characters, error.length);
    *next++ = '\r';
    *next++ = '\n';
    copyBytes(next, explanation.characters, explanation.length);

    UINT style = iconStyle(slot<int32_t>(alert, TypeSlot)) | buttonStyle(slot<int32_t>(alert, WindowsButtonsSlot)) |
                 defaultButtonStyle(slot<int32_t>(alert, WhichisDefaultButtonSlot)) |
                 (flag(alert, HelpButtonSlot) ? MB_HELP : 0);

    // The caption straight from the title's own buffer, which the host keeps zero-terminated;
    // without a title Windows shows its default caption.
    HostString title = slot<HostString>(alert, WindowsTitleSlot);
    const char *caption = title != nullptr ? title->buffer + 1 : nullptr;

    // The box returns when the user has closed it; only then are the results written.
    int pressed = MessageBoxA(nullptr, block, caption, style);
    slot<int32_t>(alert, ResultButtonSlot) = pressed;
    slot<int32_t>(alert, ResultErrorSlot) = BoxShown;

    GlobalFree(block);
}

// ---- StandardAlertVRK destructor, also method 2 "Close" ------------------------------------------
// Gives back the string each String slot holds and sets the slot to nil; nil slots are skipped, so
// "Close" may run any number of times before the destructor. The slots are cleared even when the
// host has no REALUnlockString. Nothing else changes: the alert stays usable.
static void standardAlert_destructor(HostObject alert) {
    for (AlertSlot offset : releasedSlots) {
        HostString &held = slot<HostString>(alert, offset);
        if (held == nullptr) continue;
        host::REALUnlockString(held);
        held = nullptr;
    }
}

}  // extern "C"

// clang-format off
// StandardAlertVRK properties, in registration order (not slot order). Every one is a slot the
// host reads and writes itself.
#define STANDARD_ALERT_PROPERTIES(PROPERTY, cls)                                                                                    \
    PROPERTY(cls,  1, standard, standard, TypeSlot,                           NoGroup, "Type",                           "Integer") \
    PROPERTY(cls,  2, standard, standard, ErrorSlot,                          NoGroup, "Error",                          "String")  \
    PROPERTY(cls,  3, standard, standard, MoveableSlot,                       NoGroup, "Moveable",                       "Boolean") \
    PROPERTY(cls,  4, standard, standard, ExplanationSlot,                    NoGroup, "Explanation",                    "String")  \
    PROPERTY(cls,  5, standard, standard, HelpButtonSlot,                     NoGroup, "HelpButton",                     "Boolean") \
    PROPERTY(cls,  6, standard, standard, DefaultButtonCaptionSlot,           NoGroup, "DefaultButtonCaption",           "String")  \
    PROPERTY(cls,  7, standard, standard, UseDefaultDefaultButtonCaptionSlot, NoGroup, "UseDefaultDefaultButtonCaption", "Boolean") \
    PROPERTY(cls,  8, standard, standard, CancelButtonCaptionSlot,            NoGroup, "CancelButtonCaption",            "String")  \
    PROPERTY(cls,  9, standard, standard, UseDefaultCancelButtonCaptionSlot,  NoGroup, "UseDefaultCancelButtonCaption",  "Boolean") \
    PROPERTY(cls, 10, standard, standard, OtherButtonCaptionSlot,             NoGroup, "OtherButtonCaption",             "String")  \
    PROPERTY(cls, 11, standard, standard, UseDefaultOtherButtonCaptionSlot,   NoGroup, "UseDefaultOtherButtonCaption",   "Boolean") \
    PROPERTY(cls, 12, standard, standard, WhichisDefaultButtonSlot,           NoGroup, "WhichisDefaultButton",           "Integer") \
    PROPERTY(cls, 13, standard, standard, WhichisCancelButtonSlot,            NoGroup, "WhichisCancelButton",            "Integer") \
    PROPERTY(cls, 14, standard, standard, PositionSlot,                       NoGroup, "Position",                       "Integer") \
    PROPERTY(cls, 15, standard, standard, ResultButtonSlot,                   NoGroup, "ResultButton",                   "Integer") \
    PROPERTY(cls, 16, standard, standard, ResultErrorSlot,                    NoGroup, "ResultError",                    "Integer") \
    PROPERTY(cls, 17, standard, standard, WindowsButtonsSlot,                 NoGroup, "WindowsButtons",                 "Integer") \
    PROPERTY(cls, 18, standard, standard, WindowsTitleSlot,                   NoGroup, "WindowsTitle",                   "String")

// StandardAlertVRK methods, in registration order; neither can be assigned.
#define STANDARD_ALERT_METHODS(METHOD, cls)                          \
    METHOD(cls, 1, written,                           none, "Run")   \
    METHOD(cls, 2, same_as(standardAlert_destructor), none, "Close")
// clang-format on

static const PropertyDefinition standardAlertProperties[] = {
    STANDARD_ALERT_PROPERTIES(VRK_PROPERTY_RECORD, standardAlert)};
static const MethodDefinition standardAlertMethods[] = {STANDARD_ALERT_METHODS(VRK_METHOD_RECORD, standardAlert)};
static_assert(countOf(standardAlertProperties) == 18);
static_assert(countOf(standardAlertMethods) == 2);

// Writable: the host writes dataOffset into the record when it takes it. No constructor: the host
// hands out zero-filled data, so every String slot starts nil.
ClassDefinition standardAlertClass = {
    .version = RecordVersion,
    .name = "StandardAlertVRK",
    .dataSize = AlertDataSize,
    .destructor = VRK_FUNCTION(standardAlert_destructor),
    .properties = standardAlertProperties,
    .propertyCount = countOf(standardAlertProperties),
    .methods = standardAlertMethods,
    .methodCount = countOf(standardAlertMethods),
};
