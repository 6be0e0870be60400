// The Shelf plugin: one class, "ShelfBookVRK", a book that counts the pages read and keeps its
// title, and one method added to the host's "window" class.
//
// It does real work through the host: "Read" raises the class's event, "Label" gives a String the
// host makes, the destructor gives back the title the instance holds, and the window method asks
// Windows (USER32, named in CMakeLists.txt's IMPORT_LIBRARIES) about the window behind a host
// window.
//
// The kit knows no host entry point beyond the seven the binding lists. HostMakeText and
// HostRaiseEvent below are MADE UP for this example: their names, signatures and ownership rules
// stand for the ones a real host's own documentation gives. The example's test provides both.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "host/binding.h"
#include "host/rows.h"
#include "host/wrappers.h"

// The host entry points this plugin calls, besides "RegisterPluginVersion" (the binding's own).
VRK_HOST_WRAPPER(PluginRegisterClass)
VRK_HOST_WRAPPER(PluginRegisterClassExtension)
VRK_HOST_WRAPPER(REALUnlockString)
VRK_HOST_WRAPPER(REALGetWindowHandle)

// Made up (see above). HostMakeText(bytes, length) gives a new String holding those bytes, with one
// reference that the caller owns; a method returning it hands that reference to its caller.
VRK_HOST_ENTRY_POINT(HostMakeText, HostString, const char *, int32_t)
// Made up. HostRaiseEvent(instance, event name, argument) raises the instance's event, whose one
// parameter is an Integer. Without the entry no event is raised.
VRK_HOST_ENTRY_POINT(HostRaiseEvent, void, HostObject, const char *, int32_t)

// Writable: the host writes dataOffset into the record when it takes it.
extern ClassDefinition shelfBookClass;
extern ClassDefinition windowExtension;

// ==== ShelfBookVRK ================================================================================

// Plugin data: PagesRead, an Integer, at 0; Title, a String the instance holds, at 4.
constexpr uint32_t ShelfBookPagesRead = 0, ShelfBookTitle = 4, ShelfBookDataSize = 8;

namespace {

// "<title>, <pages> pages" in `out` (room for `size` bytes); the length written.
int32_t labelText(HostString title, int32_t pages, char *out, int32_t size) {
    int32_t length = 0;
    auto put = [&](char c) {
        if (length < size) out[length++] = c;
    };
    if (title)
        for (uint32_t i = 0; i < title->length; ++i) put(title->buffer[1 + i]);
    else
        for (const char *c = "untitled"; *c; ++c) put(*c);
    put(',');
    put(' ');
    char digits[12];
    int32_t n = 0;
    uint32_t value = pages < 0 ? 0u - static_cast<uint32_t>(pages) : static_cast<uint32_t>(pages);
    do digits[n++] = static_cast<char>('0' + value % 10);
    while ((value /= 10) != 0);
    if (pages < 0) put('-');
    while (n > 0) put(digits[--n]);
    for (const char *c = " pages"; *c; ++c) put(*c);
    return length;
}

}  // namespace

extern "C" {
// ---- ShelfBookVRK method 1: "Read(pages as Integer) as Integer" ----------------------------------
// Adds the pages to PagesRead, raises Changed with the new total, and gives it.
static int32_t shelfBook_method_1(HostObject book, int32_t pages) {
    int32_t &read = field<int32_t>(book, shelfBookClass, ShelfBookPagesRead);
    read += pages;
    host::HostRaiseEvent(book, "Changed", read);
    return read;
}

// ---- ShelfBookVRK method 2: "Label as String" -----------------------------------------------------
// A new String "<title>, <pages> pages" ("untitled" without a title), made by the host; nil without
// HostMakeText.
static HostString shelfBook_method_2(HostObject book) {
    char text[96];
    int32_t length = labelText(field<HostString>(book, shelfBookClass, ShelfBookTitle),
                               field<int32_t>(book, shelfBookClass, ShelfBookPagesRead),
                               text,
                               sizeof text);
    return host::HostMakeText(text, length);
}

// ---- ShelfBookVRK destructor: gives back the title, then clears its slot -------------------------
static void shelfBook_destructor(HostObject book) {
    HostString &title = field<HostString>(book, shelfBookClass, ShelfBookTitle);
    if (title) host::REALUnlockString(title);
    title = nullptr;
}
}

// clang-format off
// ShelfBookVRK properties, methods and events, in registration order.
#define SHELF_BOOK_PROPERTIES(PROPERTY, cls) \
    PROPERTY(cls, 1, standard, standard, ShelfBookTitle,     NoGroup, "Title",     "String")  \
    PROPERTY(cls, 2, standard, none,     ShelfBookPagesRead, NoGroup, "PagesRead", "Integer")
#define SHELF_BOOK_METHODS(METHOD, cls) \
    METHOD(cls, 1, written, none, "Read(pages as Integer) as Integer") \
    METHOD(cls, 2, written, none, "Label as String")
#define SHELF_BOOK_EVENTS(EVENT, cls) \
    EVENT(cls, 1, "Changed(pagesRead as Integer)")
// clang-format on

SHELF_BOOK_PROPERTIES(VRK_PROPERTY_FUNCTIONS, shelfBook)
SHELF_BOOK_METHODS(VRK_METHOD_FUNCTIONS, shelfBook)
SHELF_BOOK_EVENTS(VRK_EVENT_FUNCTIONS, shelfBook)
static const PropertyDefinition shelfBookProperties[] = {SHELF_BOOK_PROPERTIES(VRK_PROPERTY_RECORD, shelfBook)};
static const MethodDefinition shelfBookMethods[] = {SHELF_BOOK_METHODS(VRK_METHOD_RECORD, shelfBook)};
static const EventDefinition shelfBookEvents[] = {SHELF_BOOK_EVENTS(VRK_EVENT_RECORD, shelfBook)};

// No constructor: PagesRead starts at 0 and Title at nil, as the host zero-fills the plugin data.
ClassDefinition shelfBookClass = {
    .version = RecordVersion,
    .name = "ShelfBookVRK",
    .dataSize = ShelfBookDataSize,
    .destructor = VRK_FUNCTION(shelfBook_destructor),
    .properties = shelfBookProperties,
    .propertyCount = countOf(shelfBookProperties),
    .methods = shelfBookMethods,
    .methodCount = countOf(shelfBookMethods),
    .events = shelfBookEvents,
    .eventCount = countOf(shelfBookEvents),
};

// ==== The "window" extension ======================================================================

extern "C" {
// ---- "window" method 1: "ShelfVisible as Boolean" -------------------------------------------------
// Whether Windows shows the window behind the host window; false for one without a native window.
static bool window_method_1(HostObject window) {
    int32_t handle = host::REALGetWindowHandle(window);
    if (handle == -1) return false;
    return IsWindowVisible(reinterpret_cast<HWND>(static_cast<intptr_t>(handle))) != 0;
}
}

// clang-format off
#define WINDOW_METHODS(METHOD, cls) \
    METHOD(cls, 1, written, none, "ShelfVisible as Boolean")
// clang-format on

WINDOW_METHODS(VRK_METHOD_FUNCTIONS, window)
static const MethodDefinition windowMethods[] = {WINDOW_METHODS(VRK_METHOD_RECORD, window)};

ClassDefinition windowExtension = {
    .version = RecordVersion,
    .name = "window",
    .methods = windowMethods,
    .methodCount = countOf(windowMethods),
};

// ==== Start-up ====================================================================================

// The class, then the extension.
void pluginStartUp() {
    host::PluginRegisterClass(&shelfBookClass);
    host::PluginRegisterClassExtension(&windowExtension);
}
