#include "tools/plugin-inspect/protocol.h"

#include <tuple>
#include <type_traits>

#include "testhost/registration_rows.h"

namespace inspect {

namespace {

// ---- Field lists -------------------------------------------------------------------------------

// A registration's records cross in the order of their rows (testhost/registration_rows.h), each
// field its rows name once; the messages' own fields are listed here. Either list is the one from
// which both the writing and the reading of its record are made.
using testhost::rows::Rows;

template <typename Message>
struct Fields;

template <>
struct Fields<StageMessage> {
    static constexpr auto list = std::tuple{&StageMessage::stage, &StageMessage::moduleBase, &StageMessage::moduleSize};
};
template <>
struct Fields<RefusalMessage> {
    static constexpr auto list =
        std::tuple{&RefusalMessage::exitCode, &RefusalMessage::windowsError, &RefusalMessage::why};
};
template <>
struct Fields<RecordFaultsMessage> {
    static constexpr auto list = std::tuple{&RecordFaultsMessage::faults};
};
template <>
struct Fields<HiddenFaultMessage> {
    static constexpr auto list =
        std::tuple{&HiddenFaultMessage::code, &HiddenFaultMessage::address, &HiddenFaultMessage::details};
};

template <typename T>
concept Message = requires { Fields<T>::list; };
using testhost::rows::Record;

// Calls `each` with every field of r that crosses the pipe, in order.
template <typename R, typename Each>
void forEachField(R &r, Each each) {
    if constexpr (Message<std::remove_const_t<R>>) {
        std::apply([&](auto... field) { (each(r.*field), ...); }, Fields<std::remove_const_t<R>>::list);
    } else {
        std::apply(
            [&](const auto &...row) {
                auto one = [&](const auto &field) {
                    if (field.crossesPipe()) each(r.*field.field);
                };
                (one(row), ...);
            },
            Rows<std::remove_const_t<R>>::list);
    }
}

// ---- The byte form -----------------------------------------------------------------------------

// Little-endian 32-bit words; a flag is a word of 0 or 1, a 64-bit number two words (low first),
// a text or a list its length (in bytes or items) and then its bytes or items.
class Writer {
  public:
    void put(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    void put(int v) { put(static_cast<uint32_t>(v)); }
    void put(bool b) { put(uint32_t{b}); }
    void put(uint64_t v) {
        put(static_cast<uint32_t>(v));
        put(static_cast<uint32_t>(v >> 32));
    }
    void put(const std::string &s) {
        put(static_cast<uint32_t>(s.size()));
        bytes += s;
    }
    template <typename T>
    void put(const std::vector<T> &items) {
        put(static_cast<uint32_t>(items.size()));
        for (const T &item : items) put(item);
    }
    template <typename R>
        requires Message<R> || Record<R>
    void put(const R &r) {
        forEachField(r, [&](const auto &field) { put(field); });
    }

    std::string bytes;
};

// The smallest byte form of a T: what a list of T needs per item, at the least.
template <typename T>
size_t minimumBytes() {
    Writer w;
    w.put(T{});
    return w.bytes.size();
}

// Takes back what Writer put; false when the bytes run out or hold what no writer puts.
class Reader {
  public:
    explicit Reader(const std::string &bytes) : bytes_(bytes) {}

    bool take(uint32_t &v) {
        if (left() < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
        at_ += 4;
        return true;
    }
    bool take(int &v) {
        uint32_t u;
        if (!take(u)) return false;
        v = static_cast<int>(u);
        return true;
    }
    bool take(bool &b) {
        uint32_t v;
        if (!take(v) || v > 1) return false;
        b = v == 1;
        return true;
    }
    bool take(uint64_t &v) {
        uint32_t low, high;
        if (!take(low) || !take(high)) return false;
        v = (static_cast<uint64_t>(high) << 32) | low;
        return true;
    }
    bool take(std::string &s) {
        uint32_t n;
        if (!take(n) || left() < n) return false;
        s.assign(bytes_, at_, n);
        at_ += n;
        return true;
    }
    // A count is believed only as far as the bytes left could hold that many items.
    template <typename T>
    bool take(std::vector<T> &items) {
        uint32_t n;
        if (!take(n) || n > left() / minimumBytes<T>()) return false;
        items.resize(n);
        for (T &item : items)
            if (!take(item)) return false;
        return true;
    }
    template <typename R>
        requires Message<R> || Record<R>
    bool take(R &r) {
        bool whole = true;
        forEachField(r, [&](auto &field) { whole = whole && take(field); });
        return whole;
    }

    bool atEnd() const { return at_ == bytes_.size(); }

  private:
    size_t left() const { return bytes_.size() - at_; }
    const std::string &bytes_;
    size_t at_ = 0;
};

template <typename R>
std::string encode(const R &r) {
    Writer w;
    w.put(r);
    return w.bytes;
}

// A payload is read whole: bytes left over mean it is not what the writer sent.
template <typename R>
bool decode(const std::string &bytes, R &r) {
    Reader reader(bytes);
    return reader.take(r) && reader.atEnd();
}

std::string frame(MessageKind kind, const std::string &payload) {
    Writer w;
    w.put(static_cast<uint32_t>(kind));
    w.put(payload);
    return w.bytes;
}

// One message's payload into the report; false when it is not a payload of its kind.
bool readPayload(MessageKind kind, const std::string &payload, WorkerReport &report) {
    switch (kind) {
    case MessageKind::StageReached: {
        StageMessage m;
        if (!decode(payload, m) || m.stage > static_cast<uint32_t>(Stage::Sweeping)) return false;
        report.stage = static_cast<Stage>(m.stage);
        report.moduleBase = m.moduleBase;
        report.moduleSize = m.moduleSize;
        return true;
    }
    case MessageKind::Registration: return decode(payload, report.registration);
    case MessageKind::Refusal: return decode(payload, report.refusal);
    case MessageKind::RecordFaults: {
        RecordFaultsMessage m;
        if (!decode(payload, m)) return false;
        report.faults = std::move(m.faults);
        return true;
    }
    case MessageKind::ThreadEnded: return payload.empty();
    case MessageKind::HiddenFault: {
        HiddenFaultMessage m;
        if (!decode(payload, m) || m.details.size() > HiddenFaultMessage::MaxDetails) return false;
        EXCEPTION_RECORD &e = report.hiddenFault;
        e.ExceptionCode = m.code;
        e.ExceptionAddress = reinterpret_cast<void *>(static_cast<uintptr_t>(m.address));
        e.NumberParameters = static_cast<DWORD>(m.details.size());
        for (size_t i = 0; i < m.details.size(); ++i) e.ExceptionInformation[i] = m.details[i];
        return true;
    }
    }
    return false;
}

}  // namespace

std::string message(const StageMessage &m) { return frame(MessageKind::StageReached, encode(m)); }
std::string message(const Registration &r) { return frame(MessageKind::Registration, encode(r)); }
std::string message(const RefusalMessage &m) { return frame(MessageKind::Refusal, encode(m)); }
std::string message(const RecordFaultsMessage &m) { return frame(MessageKind::RecordFaults, encode(m)); }
std::string message(const HiddenFaultMessage &m) { return frame(MessageKind::HiddenFault, encode(m)); }
std::string threadEndedMessage() { return frame(MessageKind::ThreadEnded, ""); }

WorkerReport readWorkerMessages(const std::string &bytes) {
    WorkerReport report;
    Reader reader(bytes);
    while (!reader.atEnd()) {
        if (report.final) {
            report.moreAfterFinal = true;
            return report;
        }
        uint32_t kind;
        std::string payload;
        if (!reader.take(kind) || !reader.take(payload)) return report;
        if (!readPayload(static_cast<MessageKind>(kind), payload, report)) {
            report.garbled = true;
            return report;
        }
        if (static_cast<MessageKind>(kind) != MessageKind::StageReached) {
            report.final = true;
            report.finalKind = static_cast<MessageKind>(kind);
        }
    }
    return report;
}

}  // namespace inspect
