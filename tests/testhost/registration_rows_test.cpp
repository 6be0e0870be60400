// The rows name every field of each record of the registration, each field crosses the pipe by at
// least one of them, and every row of the report has a name. C++20 cannot list a struct's
// members, so a record's members are counted as the most initialisers its aggregate takes, and
// each row's field is known by its offset in the record (a row cannot name anything but a field
// of its record: its member pointer's type says whose it is).
#include <gtest/gtest.h>

#include <set>

#include "testhost/registration_rows.h"

namespace {

using namespace testhost;
using namespace testhost::rows;

// Converts to any member's type, so that `T{AnyValue{}, ...}` takes as many as T has members.
struct AnyValue {
    template <typename T>
    operator T() const;
};

template <typename T, typename... Values>
constexpr size_t memberCount() {
    if constexpr (requires { T{Values{}..., AnyValue{}}; })
        return memberCount<T, Values..., AnyValue>();
    else
        return sizeof...(Values);
}

struct Coverage {
    std::set<size_t> named, crossing;
};

template <typename Record>
Coverage coverage() {
    static const Record r{};
    Coverage c;
    std::apply(
        [&](const auto &...row) {
            auto one = [&](const auto &each) {
                auto at = static_cast<size_t>(reinterpret_cast<const char *>(&(r.*each.field)) -
                                              reinterpret_cast<const char *>(&r));
                c.named.insert(at);
                if (each.crossesPipe()) c.crossing.insert(at);
            };
            (one(row), ...);
        },
        Rows<Record>::list);
    return c;
}

template <typename Record>
void expectEveryField(const char *what) {
    Coverage c = coverage<Record>();
    EXPECT_EQ(c.named.size(), memberCount<Record>()) << what << ": a field without a row";
    EXPECT_EQ(c.crossing.size(), memberCount<Record>()) << what << ": a field that no row carries over the pipe";
}

TEST(RegistrationRows, NameEveryFieldOfEachRecord) {
    expectEveryField<Parameter>("parameter");
    expectEveryField<Registration::Declared>("declared");
    expectEveryField<Registration::Property>("property");
    expectEveryField<Registration::Method>("method");
    expectEveryField<Registration::Event>("event");
    expectEveryField<Registration::Class>("class");
    expectEveryField<Registration::Entry>("entry");
    expectEveryField<Registration>("registration");
}

// The counting itself, on records whose members are known: a field added to one of them is
// counted, so a field added to the registration without a row is seen.
struct TwoTexts {
    std::string a, b;
};
struct FiveMixed {
    std::string name;
    bool flag = false;
    uint32_t n = 0;
    std::vector<Parameter> list;
    Registration::Declared nested;
};
TEST(RegistrationRows, MembersAreCountedWhateverTheirType) {
    EXPECT_EQ(memberCount<TwoTexts>(), 2u);
    EXPECT_EQ(memberCount<FiveMixed>(), 5u);
}

}  // namespace
