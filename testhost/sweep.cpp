/*
 * Calls the plugin functions whose notes promise a fixed result, and reports each way a call
 * departs from its note. Interface records and note lines are paired by position; a pair whose
 * note reads cleanly yields up to two targets, a getter or function and a setter or assignment. A
 * target whose note fits its result kind is called with zero arguments, and again with non-zero
 * ones if it has parameters. Around each call the code compares the result, the x87 state, the
 * host's call count and the instance's plugin data. Disagreements are gathered as texts, and the
 * sweep goes on to the next record.
 */
#include "testhost/sweep.h"

#include <array>
#include <cstring>

#include "testhost/behaviour.h"
#include "testhost/declaration.h"

namespace testhost {

namespace {

using Words = std::array<uint32_t, MostSweptArgumentWords>;
using W = uint32_t;

// Calls fn as though it took sixteen words, whatever it declares. This works where the caller
// removes the arguments, as in the usual 32-bit x86 C convention: a function reads the words it
// knows and the rest lie unused. R decides where the result is read from, an integer register or
// the x87 stack.
template <typename R>
R callWords(PluginFunction fn, const Words &w) {
    using F = R (*)(W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W);
    // The sixteen words written out here and in F must stay in step with MostSweptArgumentWords,
    // the size of the array.
    return reinterpret_cast<F>(fn)(
        w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12], w[13], w[14], w[15]);
}

uint16_t fpuStatus() {
    uint16_t status;
    __asm__ volatile("fnstsw %0" : "=m"(status));
    return status;
}
// The exception flags are sticky, so one raised earlier would otherwise be blamed on the next
// function. Clearing them leaves the stack top field as it was.
void clearFpuExceptions() { __asm__ volatile("fnclex"); }
// Bits 11 to 13 of the status word hold the number of the register at the stack's top; a push or
// pop without its counterpart shows there. Popping an empty register sets both stack fault and
// invalid operation.
constexpr uint16_t FpuTop = 0x3800, FpuStackFault = 0x0040, FpuInvalid = 0x0001;

// The argument words of one call. Words beyond MostSweptArgumentWords are counted, not kept, so
// that a declaration too long for the call is found before the call is made.
struct Arguments {
    // Zeroed, so the words past the last argument are passed as 0.
    Words words{};
    int count = 0;
    void push(uint32_t w) {
        if (count < MostSweptArgumentWords) words[count] = w;
        ++count;
    }
    bool fits() const { return count <= MostSweptArgumentWords; }
};

// The zero or non-zero value of each kind (Double takes two words); gives the value as a
// finding names it.
std::string pushValue(PluginHost &host, Arguments &args, ValueKind kind, bool nonZero) {
    // Zero is all bits clear for every kind, so the kind matters here just for the word count and
    // the wording.
    if (!nonZero) {
        args.push(0);
        if (kind == ValueKind::Double) args.push(0);
        switch (kind) {
        case ValueKind::Boolean: return "false";
        case ValueKind::Single:
        case ValueKind::Double: return "0.0";
        case ValueKind::String:
        case ValueKind::Object:
        case ValueKind::None: return "nil";
        default: return "0";
        }
    }
    switch (kind) {
    case ValueKind::Integer: {
        // Alternates by word position, so that neighbouring integers differ: after an instance in
        // word 0, the first integer gets -12345 and the second, at count 2, gets 2147483647.
        int32_t i = args.count % 2 ? -12345 : 0x7FFFFFFF;
        args.push(static_cast<uint32_t>(i));
        return std::to_string(i);
    }
    // A boolean is the low byte alone. The upper bytes are filled to show up a function that reads
    // the whole word.
    case ValueKind::Boolean: args.push(0xFFFFFF01u); return "true (0xFFFFFF01)";
    case ValueKind::Single: {
        float f = 1.5f;
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        args.push(bits);
        return "1.5";
    }
    case ValueKind::Double: {
        double d = -2.75;
        uint32_t bits[2];
        std::memcpy(bits, &d, 8);
        // Low half first, as a double lies in memory on x86.
        args.push(bits[0]);
        args.push(bits[1]);
        return "-2.75";
    }
    case ValueKind::String:
        args.push(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host.newString("sweep"))));
        return "the string \"sweep\"";
    case ValueKind::Object:
    // A parameter whose type gives no kind of its own is passed as a reference too, matching the
    // nil it gets in the zero case.
    case ValueKind::None: args.push(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host.newObject()))); break;
    }
    return "a host object";
}

// What to call, with what, and what to expect. Designated initialisers must follow the order of
// these fields, and a field they leave out keeps the default given here.
struct Target {
    std::string where{};
    PluginFunction fn = nullptr;
    bool hasInstance = false;
    ClassDefinition *cls = nullptr;       // the class of the plugin instance passed; null: a host object or none
    std::vector<ValueKind> parameters{};  // after the instance (and a property's param word)
    ValueKind result = ValueKind::None;
    Behaviour::Reading expected = Behaviour::Unknown;
    int32_t integer = 0;
    bool property = false;
    uint32_t param = 0;  // a property accessor's second argument
};

// Everything the function may not change: the plugin data of the instance's classes.
std::vector<std::vector<unsigned char>> snapshot(PluginHost &host, HostObject instance) {
    std::vector<std::vector<unsigned char>> out;
    for (ClassDefinition *c : host.lineage(instance)) out.push_back(host.dataBytes(instance, *c));
    return out;
}

// Makes one call on a new instance or host object, so that nothing an earlier call did to its
// instance can carry over. One call can add several findings, as each check reports separately.
void callOnce(PluginHost &host, const Target &t, bool nonZero, std::vector<std::string> &findings) {
    // No step of the test: whatever the host finds meanwhile is the sweep's, not a line's.
    HostObject instance = nullptr;
    if (t.hasInstance) instance = t.cls ? host.newInstance(t.cls->name, std::source_location()) : host.newObject();
    Arguments args;
    std::vector<std::string> values;  // as the finding names them
    if (t.hasInstance) {
        args.push(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(instance)));
        values.push_back(t.cls ? "a new " + std::string(t.cls->name) + " instance" : "a host object");
    }
    if (t.property) {
        args.push(t.param);
        values.push_back("param " + std::to_string(t.param));
    }
    for (ValueKind k : t.parameters) values.push_back(pushValue(host, args, k, nonZero));
    std::string pass = " (called with ";
    for (size_t i = 0; i < values.size(); ++i) pass += (i ? ", " : "") + values[i];
    pass = values.empty() ? " (called with no arguments)" : pass + ")";
    auto fail = [&](const std::string &what) { findings.push_back(t.where + pass + ": " + what); };
    // Must come before the call: words over the limit were dropped, and the function would read
    // whatever lay beyond those passed.
    if (!args.fits()) {
        fail("takes " + std::to_string(args.count) + " argument words, more than the " +
             std::to_string(MostSweptArgumentWords) + " the sweep passes");
        return;
    }

    auto before = snapshot(host, instance);
    // Counted after the instance and arguments are made, so that host calls from a constructor are
    // not held against the function.
    size_t callsBefore = host.calls().size();
    clearFpuExceptions();
    uint16_t statusBefore = fpuStatus();

    bool resultOk = true;
    std::string got;
    switch (t.result) {
    case ValueKind::None: callWords<void>(t.fn, args.words); break;
    case ValueKind::Boolean: {
        uint8_t b = callWords<uint8_t>(t.fn, args.words);
        got = "boolean byte " + std::to_string(b);
        // The byte must be exactly 0 or 1; a true given as 255 is a finding.
        resultOk = b == (t.expected == Behaviour::ReturnsTrue ? 1 : 0);
        break;
    }
    case ValueKind::Integer: {
        int32_t i = callWords<int32_t>(t.fn, args.words);
        got = "integer " + std::to_string(i);
        resultOk = i == t.integer;
        break;
    }
    case ValueKind::String:
    case ValueKind::Object: {
        uintptr_t p = callWords<uintptr_t>(t.fn, args.words);
        got = "reference " + std::to_string(p);
        resultOk = p == 0;
        break;
    }
    case ValueKind::Single: {
        float f = callWords<float>(t.fn, args.words);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        got = "single bits " + std::to_string(bits);
        // Compared as bits, because -0.0 equals 0.0 as a number but has the bits 0x80000000.
        resultOk = bits == 0;
        break;
    }
    case ValueKind::Double: {
        double d = callWords<double>(t.fn, args.words);
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        got = "double bits " + std::to_string(bits);
        resultOk = bits == 0;
        break;
    }
    }
    // Read once the result has been taken off the x87 stack, so a balanced function has the top
    // back where it began. A function without a result that leaves a value there moves the top by
    // one; one that owes a floating-point result and pushes none causes a stack fault when it is
    // fetched.
    uint16_t statusAfter = fpuStatus();
    if (!resultOk) fail("gave " + got);
    if ((statusAfter & FpuTop) != (statusBefore & FpuTop) || (statusAfter & (FpuStackFault | FpuInvalid)))
        fail("left the x87 register stack unbalanced (" + std::string(kindName(t.result)) + " result)");
    if (host.calls().size() != callsBefore) fail("called the host");
    // A host object standing in as the instance has no plugin class here, so there is no plugin
    // data to compare.
    if (t.cls) {
        if (snapshot(host, instance) != before) fail("changed the instance's plugin data");
        if (!host.guardsIntact(instance)) fail("wrote outside the instance's plugin data");
    }
}

// Guards callOnce, which checks a result against the one fixed value its kind allows. Readings not
// listed, such as NoFunction, fit no result.
bool readingMatchesResult(Behaviour::Reading reading, ValueKind result) {
    switch (reading) {
    case Behaviour::DoesNothing: return result == ValueKind::None;
    case Behaviour::ReturnsFalse:
    case Behaviour::ReturnsTrue: return result == ValueKind::Boolean;
    case Behaviour::ReturnsNil: return result == ValueKind::String || result == ValueKind::Object;
    case Behaviour::ReturnsInteger: return result == ValueKind::Integer;
    case Behaviour::ReturnsZeroPoint: return result == ValueKind::Single || result == ValueKind::Double;
    default: return false;
    }
}

}  // namespace

// Expects described[i] and expected[i] to be the same record.
SweepResult sweepFixedResults(PluginHost &host, const std::vector<DescribedLine> &described,
                              const std::vector<NotesLine> &expected) {
    SweepResult result;
    std::vector<std::string> &findings = result.findings;
    // With unequal lengths the pairs would be shifted and notes judged against the wrong records,
    // so nothing is called.
    if (described.size() != expected.size()) {
        findings.push_back("the registered interface and the expected file differ in length");
        return result;
    }
    for (size_t i = 0; i < described.size(); ++i) {
        const RecordRef &r = described[i].record;
        const NotesLine &e = expected[i];
        if (r.kind != RecordRef::Property && r.kind != RecordRef::Method && r.kind != RecordRef::Global) continue;
        std::string where = "line " + std::to_string(e.lineNumber) + " " + e.text;
        if (e.note.empty()) {
            findings.push_back(where + ": says nothing of what the record's functions do");
            continue;
        }
        std::string error;
        Behaviour b = parseBehaviour(e.note, error);
        if (!error.empty()) {
            findings.push_back(where + ": " + error);
            continue;
        }
        // A function noted as acting has no fixed result to compare, so its record is left
        // uncalled.
        if (b.reading == Behaviour::Acts) continue;

        // An extension's class belongs to the host, so its functions are given a plain host object
        // in place of a plugin instance.
        ClassDefinition *instanceClass = host.isExtension(r.cls) ? nullptr : r.cls;

        std::vector<Target> targets;
        if (r.kind == RecordRef::Property) {
            ValueKind type = kindOfType(r.property->type ? r.property->type : "");
            if (!isStandardAccessor(r.property->getter))
                targets.push_back({.where = where + " getter",
                                   .fn = r.property->getter,
                                   .hasInstance = true,
                                   .cls = instanceClass,
                                   .result = type,
                                   .expected = b.reading,
                                   .integer = b.integer,
                                   .property = true,
                                   .param = r.property->param});
            // Called just where the note says that assignment does nothing. The arguments are
            // instance, param and value, so a Double property's setter takes four words.
            if (r.property->setter && !isStandardAccessor(r.property->setter) && b.assignmentDoesNothing)
                targets.push_back({.where = where + " setter",
                                   .fn = r.property->setter,
                                   .hasInstance = true,
                                   .cls = instanceClass,
                                   .parameters = {type},
                                   .result = ValueKind::None,
                                   .expected = Behaviour::DoesNothing,
                                   .property = true,
                                   .param = r.property->param});
        } else {
            Declaration d = parseDeclaration(r.method->declaration ? r.method->declaration : "");
            if (!d.valid) {
                findings.push_back(where + ": unreadable declaration");
                continue;
            }
            std::vector<ValueKind> params;
            for (const Parameter &p : d.parameters) params.push_back(kindOfType(p.type));
            ValueKind result = kindOfType(d.result);
            bool hasInstance = r.kind == RecordRef::Method;
            // The note must say there is no function exactly when the pointer is null. A mismatch
            // either way is reported and the function is not called; if both agree there is none,
            // no target is made.
            if ((b.reading == Behaviour::NoFunction) != (r.method->function == nullptr))
                findings.push_back(where + (r.method->function ? ": has a function the note says nothing of"
                                                               : ": has no function, which the note does not say"));
            else if (r.method->function)
                targets.push_back({.where = where,
                                   .fn = r.method->function,
                                   .hasInstance = hasInstance,
                                   .cls = instanceClass,
                                   .parameters = params,
                                   .result = result,
                                   .expected = b.reading,
                                   .integer = b.integer});
            // Judged separately from the function above, so a record can have its assignment swept
            // even when its function was not.
            if (r.method->assignFunction) {
                if (!b.assignmentDoesNothing) {
                    findings.push_back(where + ": has an assignment function the note says nothing of");
                } else {
                    std::vector<ValueKind> withValue = params;
                    // The assigned value follows the parameters and has the result's type: a
                    // method with an Integer parameter and a String result is assigned with
                    // instance, integer and string.
                    withValue.push_back(result);
                    targets.push_back({.where = where + " assignment",
                                       .fn = r.method->assignFunction,
                                       .hasInstance = hasInstance,
                                       .cls = instanceClass,
                                       .parameters = withValue,
                                       .result = ValueKind::None,
                                       .expected = Behaviour::DoesNothing});
                }
            }
        }
        for (const Target &t : targets) {
            // Checked before the call, since the result kind decides how the returned value is
            // read; a note of "true" on an Integer result could not be compared.
            if (!readingMatchesResult(t.expected, t.result)) {
                findings.push_back(t.where + ": the note does not fit a " + kindName(t.result) + " result");
                continue;
            }
            // Counts functions rather than calls: one with a Boolean parameter is called with
            // false and then true, and adds 1.
            ++result.functionsCalled;
            callOnce(host, t, false, findings);
            // Without parameters the second call would be the first again.
            if (!t.parameters.empty()) callOnce(host, t, true, findings);
        }
    }
    return result;
}

}  // namespace testhost
