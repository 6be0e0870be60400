// What a plugin registered at start-up, as plain data: the worker process records it from the
// live test host and sends it to the inspector over a pipe, and every report is made from it.
// Texts are UTF-8 (converted from the host's code page); `line` is the record's place in the
// registered interface as testhost::describeInterface lists it, which is how notes attach.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace inspect {

struct Property {
    std::string name, type, group;
    bool hasGroup = false, assignable = false;
    std::string getter, setter;  // "standard", "function" or (setter only) "none"
    uint32_t param = 0;
    int line = -1;
    std::string note;
};

struct Method {
    std::string declaration;
    bool callable = false, assignable = false;
    int line = -1;
    std::string note;
};

struct Class {
    std::string name, superclass;
    bool hasSuperclass = false, extension = false, constructor = false, destructor = false;
    uint32_t dataSize = 0;
    int line = -1;
    std::string note;
    std::vector<Property> properties;
    std::vector<Method> methods;
    std::vector<std::string> events;
};

struct EntryRequest {
    std::string name;
    uint32_t count = 0;
};

struct Registration {
    std::string plugin;                   // the file name, as named on the command line
    uint64_t fileSize = 0;
    std::vector<uint32_t> versions;       // every RegisterPluginVersion argument, in order
    std::vector<EntryRequest> entries;    // host entry points asked for, first request first
    std::vector<Class> classes;           // classes and extensions, in registration order
    std::vector<Method> globals;
    std::vector<std::string> interfaceLines;  // the registered interface, one line per record
};

// Byte form for the pipe. `decode` is false when the bytes are not a whole registration.
std::string encode(const Registration &r);
bool decode(const std::string &bytes, Registration &r);

// ---- Writing and reading the byte form --------------------------------------------------------

class ByteWriter {
public:
    void u32(uint32_t v);
    void u64(uint64_t v) { u32(static_cast<uint32_t>(v)); u32(static_cast<uint32_t>(v >> 32)); }
    void flag(bool b) { u32(b ? 1 : 0); }
    void text(const std::string &s);
    std::string bytes;
};

class ByteReader {
public:
    explicit ByteReader(const std::string &bytes) : bytes_(bytes) {}
    bool u32(uint32_t &v);
    bool u64(uint64_t &v);
    bool flag(bool &b);
    bool text(std::string &s);
    bool integer(int &v);
    // A count of items each at least `minimumSize` bytes long, checked against what is left.
    bool count(uint32_t &n, size_t minimumSize);
    bool atEnd() const { return at_ == bytes_.size(); }

private:
    const std::string &bytes_;
    size_t at_ = 0;
};

}  // namespace inspect
