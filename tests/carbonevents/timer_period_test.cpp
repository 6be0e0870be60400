// The timer's conversion between PeriodSeconds and Period, under every rounding mode and with the
// x87 unit at 24-bit precision, as a host's C runtime may leave them.
//
// Reading Period is the product of the seconds with 1000.0 in double precision, rounded in the
// mode in force, then truncated toward zero; a NaN or a result outside the 32-bit range gives
// INT32_MIN. Setting Period stores n / 1000.0, rounded in the mode in force. The results expected
// here are worked out in integer arithmetic from the exact product or quotient, so they depend on
// no floating-point unit and no mode. Both control words must be as they were after every call.
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <algorithm>
#include <cfloat>
#include <limits>

#include "tests/carbonevents/carbonevents_fixture.h"

namespace carbonevents_test {
namespace {

// The rounding-control field, encoded alike in the x87 control word (bits 10-11) and MXCSR
// (bits 13-14).
enum class Rounding : uint32_t { Nearest = 0, Down = 1, Up = 2, TowardZero = 3 };

const char *nameOf(Rounding r) {
    switch (r) {
    case Rounding::Nearest: return "to nearest";
    case Rounding::Down: return "down";
    case Rounding::Up: return "up";
    case Rounding::TowardZero: return "toward zero";
    }
    return "?";
}

// ---- Exact expectations ------------------------------------------------------------------------

// The real number ±mantissa·2^exponent, plus, when `sticky`, a non-zero remainder below the
// mantissa's last bit (only where the mantissa is at least 55 bits long, so that the remainder lies
// below the rounding bit).
struct Exact {
    bool negative = false;
    uint64_t mantissa = 0;
    int exponent = 0;
    bool sticky = false;
};

// ±kept·2^exponent: a value rounded to at most 53 significant bits (kept may reach 2^53).
struct Rounded {
    bool negative;
    uint64_t kept;
    int exponent;
};

int bitLength(uint64_t v) { return v ? 64 - __builtin_clzll(v) : 0; }

Rounded roundToDouble(const Exact &v, Rounding mode) {
    int shift = std::max(0, bitLength(v.mantissa) - 53);
    uint64_t kept = v.mantissa >> shift;
    uint64_t dropped = shift ? v.mantissa & ((uint64_t{1} << shift) - 1) : 0;
    uint64_t half = shift ? uint64_t{1} << (shift - 1) : 0;
    bool inexact = dropped != 0 || v.sticky;
    bool awayFromZero = false;
    switch (mode) {
    case Rounding::Nearest:  // ties to even
        awayFromZero = shift > 0 && (dropped > half || (dropped == half && (v.sticky || (kept & 1))));
        break;
    case Rounding::Down: awayFromZero = inexact && v.negative; break;
    case Rounding::Up: awayFromZero = inexact && !v.negative; break;
    case Rounding::TowardZero: break;
    }
    return {v.negative, kept + (awayFromZero ? 1 : 0), v.exponent + shift};
}

// The IEEE 754 bits of a rounded value in the normal range (or zero).
uint64_t doubleBits(Rounded r) {
    uint64_t sign = r.negative ? uint64_t{1} << 63 : 0;
    if (r.kept == 0) return sign;
    while (r.kept >= uint64_t{1} << 53) r.kept >>= 1, ++r.exponent;  // 2^53 after rounding up: exact
    while (r.kept < uint64_t{1} << 52) r.kept <<= 1, --r.exponent;
    int biased = r.exponent + 52 + 1023;
    EXPECT_TRUE(biased >= 1 && biased <= 2046) << "outside the normal range";
    return sign | static_cast<uint64_t>(biased) << 52 | (r.kept & ((uint64_t{1} << 52) - 1));
}

constexpr uint64_t ExponentMask = 0x7FF0000000000000;

// n / 1000, exactly: long division carried on until the quotient holds 56 bits.
Exact quotientByThousand(int32_t n) {
    Exact q;
    q.negative = n < 0;
    uint64_t dividend =
        q.negative ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(n)) : static_cast<uint64_t>(n);
    if (dividend == 0) return q;
    q.mantissa = dividend / 1000;
    uint64_t remainder = dividend % 1000;
    while (q.mantissa < uint64_t{1} << 55) {
        remainder *= 2;
        q.mantissa = q.mantissa * 2 + (remainder >= 1000 ? 1 : 0);
        if (remainder >= 1000) remainder -= 1000;
        --q.exponent;
    }
    q.sticky = remainder != 0;
    return q;
}

// The PeriodSeconds that setting Period to n stores under `mode`.
uint64_t secondsAfterSetting(int32_t n, Rounding mode) {
    return doubleBits(roundToDouble(quotientByThousand(n), mode));
}

// What reading Period gives for these PeriodSeconds under `mode`.
int32_t periodOf(uint64_t seconds, Rounding mode) {
    constexpr int32_t NoPeriod = std::numeric_limits<int32_t>::min();
    if ((seconds & ExponentMask) == ExponentMask) return NoPeriod;  // an infinity or a NaN
    // The exact product: a 53-bit mantissa times 1000 fits in 63 bits.
    int biased = static_cast<int>((seconds & ExponentMask) >> 52);
    uint64_t fraction = seconds & ((uint64_t{1} << 52) - 1);
    Exact product;
    product.negative = (seconds >> 63) != 0;
    product.mantissa = (biased ? fraction | uint64_t{1} << 52 : fraction) * 1000;
    product.exponent = (biased ? biased : 1) - 1075;
    if (product.mantissa == 0) return 0;
    // At or above 2^32 the product stays there whatever the rounding: out of range.
    if (bitLength(product.mantissa) + product.exponent > 32) return NoPeriod;
    // A tiny product is not rounded at its true precision here, but truncates to 0 all the same.
    Rounded r = roundToDouble(product, mode);
    uint64_t whole = r.exponent >= 0 ? r.kept << r.exponent : (-r.exponent >= 64 ? 0 : r.kept >> -r.exponent);
    if (!r.negative) return whole <= 0x7FFFFFFF ? static_cast<int32_t>(whole) : NoPeriod;
    return whole <= 0x80000000u ? static_cast<int32_t>(-static_cast<int64_t>(whole)) : NoPeriod;
}

// ---- The cases ---------------------------------------------------------------------------------

constexpr int32_t NoPeriod = std::numeric_limits<int32_t>::min();

struct SecondsCase {
    uint64_t seconds;
    const char *what;
    int32_t periodToNearest;  // worked out by hand; cross-checks periodOf
};
const SecondsCase secondsCases[] = {
    {bitsOf(0.0015), "0.0015", 1},
    {bitsOf(-0.0015), "-0.0015", -1},
    {bitsOf(0.0009), "0.0009", 0},
    {bitsOf(0.0029999), "0.0029999 (truncated, not rounded)", 2},
    {bitsOf(1.0), "1.0", 1000},
    {bitsOf(0.0), "+0", 0},
    {bitsOf(-0.0), "-0", 0},
    {0x0000000000000001, "smallest denormal", 0},
    {bitsOf(2147483.647), "2147483.647 (product just below 2147483647)", 2147483647},
    {bitsOf(2147483.6475), "2147483.6475", 2147483647},
    {0x4140624DD2F1A9FB, "2147483.6479999996 (the last double below the upper limit)", 2147483647},
    {bitsOf(2147483.648), "2147483.648 (just past the upper limit)", NoPeriod},
    {bitsOf(-2147483.647), "-2147483.647", -2147483647},
    {bitsOf(-2147483.648), "-2147483.648 (the lower limit)", NoPeriod},
    {bitsOf(-2147483.6485), "-2147483.6485 (truncates to the lower limit)", NoPeriod},
    {bitsOf(-2147483.649), "-2147483.649 (just past the lower limit)", NoPeriod},
    {bitsOf(3e6), "three million seconds", NoPeriod},
    {bitsOf(-3e6), "minus three million seconds", NoPeriod},
    {bitsOf(DBL_MAX), "the largest double (the product overflows)", NoPeriod},
    {0x7FF0000000000000, "+infinity", NoPeriod},
    {0xFFF0000000000000, "-infinity", NoPeriod},
    {0x7FF8000000000000, "quiet NaN", NoPeriod},
    {0xFFF8000000000123, "negative quiet NaN with a payload", NoPeriod},
};

struct MillisecondsCase {
    int32_t period;
    uint64_t secondsToNearest;  // the double nearest n / 1000
    int32_t periodToNearest;    // read back
};
const MillisecondsCase millisecondsCases[] = {
    {250, bitsOf(0.25), 250},
    {1001, bitsOf(1.001), 1000},  // 1000 * (the double nearest 1.001) is just below 1001
    {1000, bitsOf(1.0), 1000},
    {999, bitsOf(0.999), 999},
    {1, bitsOf(0.001), 1},
    {-1, bitsOf(-0.001), -1},
    {3, bitsOf(0.003), 3},
    {0, bitsOf(0.0), 0},
    {2147483647, bitsOf(2147483.647), 2147483647},
    {-2147483647 - 1, bitsOf(-2147483.648), NoPeriod},
};

TEST(TimerPeriodExpectations, AgreeWithTheResultsWorkedOutByHand) {
    for (const SecondsCase &c : secondsCases)
        EXPECT_EQ(periodOf(c.seconds, Rounding::Nearest), c.periodToNearest) << c.what;
    for (const MillisecondsCase &c : millisecondsCases) {
        EXPECT_EQ(secondsAfterSetting(c.period, Rounding::Nearest), c.secondsToNearest) << c.period;
        EXPECT_EQ(periodOf(c.secondsToNearest, Rounding::Nearest), c.periodToNearest) << c.period;
    }
    // Where the rounding mode changes the result: a product just below an integer reaches it only
    // when rounded up (in magnitude), and a quotient rounded down multiplies back to just below n.
    EXPECT_EQ(periodOf(bitsOf(2147483.647), Rounding::Down), 2147483646);
    EXPECT_EQ(periodOf(bitsOf(2147483.647), Rounding::TowardZero), 2147483646);
    EXPECT_EQ(periodOf(bitsOf(-2147483.647), Rounding::Up), -2147483646);
    EXPECT_EQ(secondsAfterSetting(1001, Rounding::Up), bitsOf(1.001) + 1);
    EXPECT_EQ(periodOf(secondsAfterSetting(1001, Rounding::Up), Rounding::Up), 1001);
    EXPECT_EQ(secondsAfterSetting(1, Rounding::Down), bitsOf(0.001) - 1);
    EXPECT_EQ(periodOf(secondsAfterSetting(1, Rounding::Down), Rounding::Down), 0);
}

// ---- The floating-point environment --------------------------------------------------------------

struct ControlWords {
    uint16_t x87;
    uint32_t mxcsr;  // without the sticky exception flags (bits 0-5)
    bool operator==(const ControlWords &) const = default;
};

ControlWords currentControlWords() {
    ControlWords w;
    __asm__ volatile("fnstcw %0" : "=m"(w.x87));
    w.mxcsr = _mm_getcsr() & ~0x3Fu;
    return w;
}

void loadControlWords(const ControlWords &w) {
    __asm__ volatile("fldcw %0" : : "m"(w.x87));
    _mm_setcsr((_mm_getcsr() & 0x3Fu) | w.mxcsr);
}

std::ostream &operator<<(std::ostream &out, const ControlWords &w) {
    return out << "x87 0x" << std::hex << w.x87 << ", MXCSR 0x" << w.mxcsr << std::dec;
}

// A rounding mode set in both units, and optionally the x87 unit at 24-bit precision.
struct Environment {
    Rounding rounding;
    bool x87At24Bits;
};
const Environment environments[] = {
    {Rounding::Nearest, false},
    {Rounding::Down, false},
    {Rounding::Up, false},
    {Rounding::TowardZero, false},
    {Rounding::Nearest, true},
};

std::string describe(const Environment &e) {
    return std::string("rounding ") + nameOf(e.rounding) + (e.x87At24Bits ? ", x87 at 24-bit precision" : "");
}

// Puts an environment in force for its lifetime. Between construction and destruction the test
// does no floating-point arithmetic of its own: it passes and reads bit patterns only.
class InForce {
  public:
    explicit InForce(const Environment &e) : saved_(currentControlWords()) {
        ControlWords w = saved_;
        uint16_t mode = static_cast<uint16_t>(e.rounding);
        w.x87 = static_cast<uint16_t>((w.x87 & ~0x0C00) | mode << 10);
        if (e.x87At24Bits) w.x87 &= static_cast<uint16_t>(~0x0300);  // precision control 00: 24 bits
        w.mxcsr = (w.mxcsr & ~0x6000u) | static_cast<uint32_t>(mode) << 13;
        set_ = w;
        loadControlWords(w);
    }
    ~InForce() { loadControlWords(saved_); }
    InForce(const InForce &) = delete;
    InForce &operator=(const InForce &) = delete;
    const ControlWords &words() const { return set_; }

  private:
    ControlWords saved_, set_;
};

// ---- The timer under each environment --------------------------------------------------------------

class TimerPeriod : public CarbonEvents {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CarbonEvents::SetUp());
        timer = &cls("CarbonEventsTimerVRK");
        period = &property(*timer, "Period");
        seconds = &property(*timer, "PeriodSeconds");
        o = host.newInstance(timer->name);
    }
    void TearDown() override {
        EXPECT_TRUE(host.guardsIntact(o));
        host.destroyInstance(o);
        CarbonEvents::TearDown();
    }

    // Each accessor call, followed by the check that both control words are as before it.
    void setSeconds(uint64_t bits, const InForce &env) {
        call(seconds->setter, o, seconds->param, bits);  // the double's two words, as the host passes them
        EXPECT_EQ(currentControlWords(), env.words()) << "after setting PeriodSeconds";
    }
    void setPeriod(int32_t n, const InForce &env) {
        call(period->setter, o, period->param, n);
        EXPECT_EQ(currentControlWords(), env.words()) << "after setting Period";
    }
    int32_t readPeriod(const InForce &env) {
        int32_t n = call<int32_t>(period->getter, o, period->param);
        EXPECT_EQ(currentControlWords(), env.words()) << "after reading Period";
        return n;
    }
    uint64_t readSeconds(const InForce &env) {
        uint64_t bits = bitsOf(call<double>(seconds->getter, o, seconds->param));
        EXPECT_EQ(currentControlWords(), env.words()) << "after reading PeriodSeconds";
        return bits;
    }
    int32_t lasterror() { return slot(o, *timer, "Lasterror"); }

    ClassDefinition *timer = nullptr;
    const PropertyDefinition *period = nullptr;
    const PropertyDefinition *seconds = nullptr;
    HostObject o = nullptr;  // one timer for all the cases: each case sets the period anew
};

TEST_F(TimerPeriod, PeriodIsTheTruncatedProductOfPeriodSecondsWithAThousand) {
    for (const Environment &e : environments) {
        for (const SecondsCase &c : secondsCases) {
            SCOPED_TRACE(testing::Message() << "PeriodSeconds " << c.what << " (0x" << std::hex << c.seconds << std::dec
                                            << "), " << describe(e));
            int32_t expected = periodOf(c.seconds, e.rounding);
            setSlot(o, *timer, "Lasterror", 5);
            int32_t readPeriodValue;
            uint64_t readBack;
            {
                InForce env(e);
                setSeconds(c.seconds, env);
                readPeriodValue = readPeriod(env);
                readBack = readSeconds(env);
            }
            EXPECT_EQ(readPeriodValue, expected);
            EXPECT_EQ(readBack, c.seconds) << "PeriodSeconds not kept bit for bit";
            EXPECT_EQ(lasterror(), 0);
        }
    }
}

TEST_F(TimerPeriod, SettingPeriodStoresTheQuotientByAThousand) {
    for (const Environment &e : environments) {
        for (const MillisecondsCase &c : millisecondsCases) {
            SCOPED_TRACE(testing::Message() << "Period " << c.period << ", " << describe(e));
            uint64_t expectedSeconds = secondsAfterSetting(c.period, e.rounding);
            int32_t expectedPeriod = periodOf(expectedSeconds, e.rounding);
            setSlot(o, *timer, "Lasterror", 5);
            uint64_t stored;
            int32_t readBack;
            {
                InForce env(e);
                setPeriod(c.period, env);
                stored = readSeconds(env);
                readBack = readPeriod(env);
            }
            EXPECT_EQ(stored, expectedSeconds) << std::hex << "PeriodSeconds bits";
            EXPECT_EQ(readBack, expectedPeriod);
            EXPECT_EQ(lasterror(), 0);
        }
    }
}

// The range check compares quietly: a NaN period, or an infinite one, raises no invalid-operation
// exception, so a host that unmasks it is not interrupted.
TEST_F(TimerPeriod, ReadingANaNOrInfinitePeriodRaisesNoInvalidOperation) {
    constexpr uint32_t InvalidOperationFlag = 0x1;
    for (uint64_t bits : {uint64_t{0x7FF8000000000000},
                          uint64_t{0xFFF8000000000123},
                          uint64_t{0x7FF0000000000000},
                          uint64_t{0xFFF0000000000000}}) {
        SCOPED_TRACE(testing::Message() << "PeriodSeconds 0x" << std::hex << bits);
        call(seconds->setter, o, seconds->param, bits);
        _mm_setcsr(_mm_getcsr() & ~0x3Fu);
        EXPECT_EQ(call<int32_t>(period->getter, o, period->param), NoPeriod);
        EXPECT_EQ(_mm_getcsr() & InvalidOperationFlag, 0u);
    }
}

// The setter stores the argument's two words as they come: even a signalling NaN, which the x87
// unit would quiet, reaches the slot unchanged.
TEST_F(TimerPeriod, PeriodSecondsSetterStoresASignallingNaNUnchanged) {
    constexpr uint64_t signallingNaN = 0x7FF4000000000001;
    call(seconds->setter, o, seconds->param, signallingNaN);
    uint64_t slot;
    std::memcpy(&slot, host.dataOf(o, *timer) + 8, 8);
    EXPECT_EQ(slot, signallingNaN) << std::hex << slot;
    EXPECT_EQ(lasterror(), 0);
}

}  // namespace
}  // namespace carbonevents_test
