/*
 * Flattens a Registration into one string of bytes and parses it back. encode appends the fields
 * to a ByteWriter, and decode must read them with a ByteReader in exactly the same order, since
 * nothing in the data names a field. Texts go out as a length and their bytes, lists as a count
 * and their items. Notes are not carried. A new field needs a change in both functions and in the
 * minimum sizes given to count.
 */
#include "tools/plugin-inspect/registration.h"

namespace inspect {

// Least significant byte first, whatever the machine's own order: 0x01020304 is appended as 04 03
// 02 01.
void ByteWriter::u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void ByteWriter::text(const std::string &s) {
    u32(static_cast<uint32_t>(s.size()));
    bytes += s;
}

bool ByteReader::u32(uint32_t &v) {
    // The methods here move at_ only after a check like this one, so it stays within the bytes and
    // the subtraction cannot wrap. A failed read leaves v and at_ as they were.
    if (bytes_.size() - at_ < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
    at_ += 4;
    return true;
}

bool ByteReader::u64(uint64_t &v) {
    uint32_t low, high;
    if (!u32(low) || !u32(high)) return false;
    v = (static_cast<uint64_t>(high) << 32) | low;
    return true;
}

bool ByteReader::flag(bool &b) {
    uint32_t v;
    // A value above 1 fails the parse, as it shows that the data is damaged or read out of step.
    if (!u32(v) || v > 1) return false;
    b = v == 1;
    return true;
}

bool ByteReader::text(std::string &s) {
    uint32_t n;
    if (!u32(n) || bytes_.size() - at_ < n) return false;
    s.assign(bytes_, at_, n);
    at_ += n;
    return true;
}

bool ByteReader::integer(int &v) {
    uint32_t u;
    if (!u32(u)) return false;
    // Undoes the writer's cast: a line of -1 travels as 0xFFFFFFFF and comes back as -1.
    v = static_cast<int>(u);
    return true;
}

// Refuses a count the remaining bytes cannot hold, before the caller resizes a vector to it. With
// 100 bytes left and items of at least 44, a count of 2 passes and 3 fails. Dividing avoids the
// overflow a product could have; minimumSize must not be zero.
bool ByteReader::count(uint32_t &n, size_t minimumSize) {
    return u32(n) && n <= (bytes_.size() - at_) / minimumSize;
}

namespace {

void put(ByteWriter &w, const Method &m) {
    w.text(m.declaration);
    w.flag(m.callable);
    w.flag(m.assignable);
    w.u32(static_cast<uint32_t>(m.line));
}

bool get(ByteReader &r, Method &m) {
    return r.text(m.declaration) && r.flag(m.callable) && r.flag(m.assignable) && r.integer(m.line);
}

}  // namespace

std::string encode(const Registration &reg) {
    ByteWriter w;
    w.text(reg.plugin);
    w.u64(reg.fileSize);
    w.u32(static_cast<uint32_t>(reg.versions.size()));
    for (uint32_t v : reg.versions) w.u32(v);
    w.u32(static_cast<uint32_t>(reg.entries.size()));
    for (const EntryRequest &e : reg.entries) {
        w.text(e.name);
        w.u32(e.count);
    }
    w.u32(static_cast<uint32_t>(reg.classes.size()));
    for (const Class &c : reg.classes) {
        w.text(c.name);
        w.text(c.superclass);
        w.flag(c.hasSuperclass);
        w.flag(c.extension);
        w.flag(c.constructor);
        w.flag(c.destructor);
        w.u32(c.dataSize);
        w.u32(static_cast<uint32_t>(c.line));
        w.u32(static_cast<uint32_t>(c.properties.size()));
        for (const Property &p : c.properties) {
            w.text(p.name);
            w.text(p.type);
            w.text(p.group);
            w.flag(p.hasGroup);
            w.flag(p.assignable);
            w.text(p.getter);
            w.text(p.setter);
            w.u32(p.param);
            w.u32(static_cast<uint32_t>(p.line));
        }
        w.u32(static_cast<uint32_t>(c.methods.size()));
        for (const Method &m : c.methods) put(w, m);
        w.u32(static_cast<uint32_t>(c.events.size()));
        for (const std::string &e : c.events) w.text(e);
    }
    w.u32(static_cast<uint32_t>(reg.globals.size()));
    for (const Method &m : reg.globals) put(w, m);
    w.u32(static_cast<uint32_t>(reg.interfaceLines.size()));
    for (const std::string &l : reg.interfaceLines) w.text(l);
    return w.bytes;
}

// On failure reg keeps what was filled in before the bad field, so its contents count only when
// this returns true.
bool decode(const std::string &bytes, Registration &reg) {
    ByteReader r(bytes);
    uint32_t n;
    if (!r.text(reg.plugin) || !r.u64(reg.fileSize) || !r.count(n, 4)) return false;
    reg.versions.resize(n);
    for (uint32_t &v : reg.versions)
        if (!r.u32(v)) return false;
    if (!r.count(n, 8)) return false;
    reg.entries.resize(n);
    for (EntryRequest &e : reg.entries)
        if (!r.text(e.name) || !r.u32(e.count)) return false;
    // The smallest encoded class: two empty texts (8), four flags (16), dataSize and line (8) and
    // three list counts (12). The 36, 16 and 8 used for properties, methods and entry requests are
    // sums of the same kind.
    if (!r.count(n, 44)) return false;
    reg.classes.resize(n);
    for (Class &c : reg.classes) {
        uint32_t count;
        if (!r.text(c.name) || !r.text(c.superclass) || !r.flag(c.hasSuperclass) || !r.flag(c.extension) ||
            !r.flag(c.constructor) || !r.flag(c.destructor) || !r.u32(c.dataSize) || !r.integer(c.line) ||
            !r.count(count, 36))
            return false;
        c.properties.resize(count);
        for (Property &p : c.properties)
            if (!r.text(p.name) || !r.text(p.type) || !r.text(p.group) || !r.flag(p.hasGroup) ||
                !r.flag(p.assignable) || !r.text(p.getter) || !r.text(p.setter) || !r.u32(p.param) ||
                !r.integer(p.line))
                return false;
        if (!r.count(count, 16)) return false;
        c.methods.resize(count);
        for (Method &m : c.methods)
            if (!get(r, m)) return false;
        if (!r.count(count, 4)) return false;
        c.events.resize(count);
        for (std::string &e : c.events)
            if (!r.text(e)) return false;
    }
    if (!r.count(n, 16)) return false;
    reg.globals.resize(n);
    for (Method &m : reg.globals)
        if (!get(r, m)) return false;
    if (!r.count(n, 4)) return false;
    reg.interfaceLines.resize(n);
    for (std::string &l : reg.interfaceLines)
        if (!r.text(l)) return false;
    return r.atEnd();
}

}  // namespace inspect
