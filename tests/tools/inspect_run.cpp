/*
 * Runs plugin-inspect.exe as a child process, captures what it prints and how it ends, and gives
 * tests small helpers for text, files and JSON. A run starts suspended, joins a job object and is
 * resumed; two threads then drain its output pipes while the caller waits under a time limit. The
 * job is counted and ended before the captured text is handed back. The JSON part is a
 * recursive-descent checker that builds no values: its methods share one byte position and one
 * error message, and say only whether the text is well formed.
 */
#include "tests/tools/inspect_run.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace inspecttest {

namespace {

// One pipe's read end and the text collected from it. The thread appends to it, so its owner must
// keep it alive and leave the text alone until that thread has ended.
struct Reader {
    HANDLE pipe;
    std::string text;
};

// Ends when ReadFile fails, which happens once the last write handle to the pipe is closed, so the
// parent has to close its own copies too.
DWORD WINAPI readThread(void *r) {
    auto *reader = static_cast<Reader *>(r);
    char buf[4096];
    DWORD got;
    while (ReadFile(reader->pipe, buf, sizeof buf, &got, nullptr) && got) reader->text.append(buf, got);
    return 0;
}

// A failed query gives ~0u rather than 0, so it can't pass for an empty job; as leftOver it
// becomes -1.
DWORD activeProcesses(HANDLE job) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr)) return ~0u;
    return info.ActiveProcesses;
}

}  // namespace

std::wstring wide(const std::string &utf8) {
    // The explicit length means no terminator is counted or written, and empty input gives n = 0
    // and an empty string.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// The caller must quote paths inside arguments, since they are appended as they are. A run stopped
// by killAfterMs exits with 98, one stopped by the 60 second limit with 99. If the process can't
// be started, the function returns early with a message in err.
Outcome inspect(const std::string &arguments, const RunOptions &options) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    CreatePipe(&outRead, &outWrite, &inherit, 0);
    CreatePipe(&errRead, &errWrite, &inherit, 0);
    // CreateProcessW is told to inherit handles, so the read ends are excluded here and the child
    // gets just the write ends.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    // With no read end left, the child's writes to stdout fail. The null handle also keeps the
    // cleanup loop from closing it a second time.
    if (options.stdoutClosed) {
        CloseHandle(outRead);
        outRead = nullptr;
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = outWrite;
    si.hStdError = errWrite;

    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring exe = self;
    // Keeps the folder of the running test, backslash included: C:\t\tests.exe becomes
    // C:\t\plugin-inspect.exe.
    exe = exe.substr(0, exe.find_last_of(L'\\') + 1) + L"plugin-inspect.exe";
    std::wstring command = L"\"" + exe + L"\" " + wide(arguments);

    // The run gets a job of its own: whatever plugin-inspect starts stays in it, so the test can
    // tell whether anything outlived it, and end it if so.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    PROCESS_INFORMATION pi{};
    Outcome run;
    ULONGLONG started = GetTickCount64();
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                        options.directory.empty() ? nullptr : options.directory.c_str(), &si, &pi)) {
        run.err = "could not start plugin-inspect.exe";
        return run;
    }
    // Joining the job while still suspended means the child can't start a process before it is a
    // member.
    AssignProcessToJobObject(job, pi.hProcess);
    ResumeThread(pi.hThread);
    // While these copies stay open the readers would never see the end of the pipes, even after
    // the child is gone.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    Reader out{outRead, ""}, err{errRead, ""};
    // Both pipes are drained at the same time; a child blocked on a full pipe would otherwise
    // never exit.
    HANDLE readers[2] = {options.stdoutClosed ? nullptr : CreateThread(nullptr, 0, readThread, &out, 0, nullptr),
                         CreateThread(nullptr, 0, readThread, &err, 0, nullptr)};
    if (options.killAfterMs && WaitForSingleObject(pi.hProcess, options.killAfterMs) != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 98);
    if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
    // Taken before the wait for leftovers, so up to a second of polling (20 times 50 ms) isn't
    // charged to the run.
    run.milliseconds = static_cast<DWORD>(GetTickCount64() - started);
    // A worker that outlived plugin-inspect would show here; give the system a moment to count.
    for (int i = 0; i < 20 && activeProcesses(job) != 0; ++i) Sleep(50);
    run.leftOver = static_cast<int>(activeProcesses(job));
    // Must come before waiting for the readers: a surviving process may hold an inherited write
    // end and keep them reading.
    TerminateJobObject(job, 99);
    for (HANDLE r : readers)
        if (r) WaitForSingleObject(r, 10000);
    GetExitCodeProcess(pi.hProcess, &run.exitCode);
    for (HANDLE h : {readers[0], readers[1], pi.hProcess, pi.hThread, outRead, errRead, job})
        if (h) CloseHandle(h);
    run.out = out.text;
    run.err = err.text;
    return run;
}

// Counts newlines, so an unfinished last line is left out: "a\nb" gives 1.
int lineCount(const std::string &s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// A file that can't be opened gives an empty string, just as an empty file does.
std::string fileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// ---- A strict JSON reader (RFC 8259), for checking only ----------------------------------------

namespace {

// Keeps a reference to the text, which must outlive the checker.
class JsonCheck {
public:
    explicit JsonCheck(const std::string &s) : s_(s) {}

    // UTF-8 is checked first, so the later steps can work byte by byte. On success why is left as
    // it was.
    bool document(std::string &why) {
        if (!utf8()) return fail(why, "not valid UTF-8");
        space();
        if (!value(0)) return fail(why, error_);
        space();
        if (at_ != s_.size()) return fail(why, "text after the value");
        return true;
    }

private:
    // The position is where reading stopped, often just past the culprit: the text "a\q" with its
    // quotes reports a bad escape at byte 4.
    bool fail(std::string &why, const std::string &what) {
        why = what + " at byte " + std::to_string(at_);
        return false;
    }
    // Keeps the first, innermost message, so an unterminated member name isn't reported as a
    // missing one.
    bool bad(const char *what) {
        if (error_.empty()) error_ = what;
        return false;
    }
    bool utf8() {
        for (size_t i = 0; i < s_.size();) {
            auto c = static_cast<unsigned char>(s_[i]);
            // n is the number of continuation bytes, and 9 marks a byte that can't start a
            // character.
            size_t n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
            // Lead bytes 0xC0 and 0xC1 could only begin overlong forms. The length test rejects a
            // cut-off sequence: E2 82 at the end has i + 2 equal to the size.
            if (n == 9 || (n == 1 && c < 0xC2) || i + n >= s_.size() + (n ? 0 : 1)) {
                at_ = i;
                return false;
            }
            // The mask keeps the lead byte's payload bits. For E2 82 AC, cp goes 0x2, 0x82,
            // 0x20AC.
            char32_t cp = n ? c & (0x3F >> n) : c;
            for (size_t k = 1; k <= n; ++k) {
                auto d = static_cast<unsigned char>(s_[i + k]);
                if ((d & 0xC0) != 0x80) {
                    at_ = i;
                    return false;
                }
                cp = (cp << 6) | (d & 0x3F);
            }
            // Rejects overlong forms, values above U+10FFFF and the surrogates, all of which have
            // well-formed bit patterns.
            if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp < 0xE000)) {
                at_ = i;
                return false;
            }
            i += n + 1;
        }
        return true;
    }
    void space() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\r' || s_[at_] == '\t')) ++at_;
    }
    // Doesn't look at what follows the word; "truex" passes here and fails in the caller as text
    // after the value.
    bool literal(const char *word) {
        size_t n = std::char_traits<char>::length(word);
        if (s_.compare(at_, n, word) != 0) return bad("unknown word");
        at_ += n;
        return true;
    }
    bool string() {
        ++at_;
        while (at_ < s_.size()) {
            auto c = static_cast<unsigned char>(s_[at_++]);
            if (c == '"') return true;
            if (c < 0x20) return bad("a control character inside a string");
            if (c == '\\') {
                if (at_ >= s_.size()) return bad("cut-off escape");
                char e = s_[at_++];
                if (e == 'u') {
                    for (int k = 0; k < 4; ++k)
                        if (at_ >= s_.size() || !isxdigit(static_cast<unsigned char>(s_[at_++]))) return bad("bad \\u escape");
                } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos) {
                    return bad("bad escape");
                }
            }
        }
        return bad("unterminated string");
    }
    bool number() {
        size_t start = at_;
        if (s_[at_] == '-') ++at_;
        // A leading zero ends the integer part, so 01 stops at the 1 and the caller rejects it.
        if (at_ < s_.size() && s_[at_] == '0') ++at_;
        else if (at_ < s_.size() && isdigit(static_cast<unsigned char>(s_[at_])))
            while (at_ < s_.size() && isdigit(static_cast<unsigned char>(s_[at_]))) ++at_;
        else return bad("bad number");
        if (at_ < s_.size() && s_[at_] == '.') {
            ++at_;
            if (at_ >= s_.size() || !isdigit(static_cast<unsigned char>(s_[at_]))) return bad("bad fraction");
            while (at_ < s_.size() && isdigit(static_cast<unsigned char>(s_[at_]))) ++at_;
        }
        if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
            ++at_;
            if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) ++at_;
            if (at_ >= s_.size() || !isdigit(static_cast<unsigned char>(s_[at_]))) return bad("bad exponent");
            while (at_ < s_.size() && isdigit(static_cast<unsigned char>(s_[at_]))) ++at_;
        }
        return at_ > start;
    }
    // The outermost value has depth 0, so 65 nested arrays pass if the innermost is empty; the
    // limit bounds the recursion.
    bool value(int depth) {
        if (depth > 64) return bad("nested too deeply");
        if (at_ >= s_.size()) return bad("a value is missing");
        char c = s_[at_];
        if (c == '"') return string();
        if (c == '{' || c == '[') {
            char close = c == '{' ? '}' : ']';
            ++at_;
            space();
            // An empty container is accepted only here. After a comma the loop demands another
            // element, so [1,] fails as a bad number.
            if (at_ < s_.size() && s_[at_] == close) {
                ++at_;
                return true;
            }
            for (;;) {
                space();
                if (c == '{') {
                    if (at_ >= s_.size() || s_[at_] != '"' || !string()) return bad("a member name is missing");
                    space();
                    if (at_ >= s_.size() || s_[at_++] != ':') return bad("':' is missing");
                    space();
                }
                if (!value(depth + 1)) return false;
                space();
                if (at_ >= s_.size()) return bad("unterminated object or array");
                char next = s_[at_++];
                if (next == close) return true;
                if (next != ',') return bad("',' is missing");
            }
        }
        if (c == 't') return literal("true");
        if (c == 'f') return literal("false");
        if (c == 'n') return literal("null");
        // Whatever matched nothing above lands here, so a stray character is reported as a bad
        // number.
        return number();
    }

    const std::string &s_;
    size_t at_ = 0;
    std::string error_;
};

}  // namespace

bool validJson(const std::string &text, std::string &why) { return JsonCheck(text).document(why); }

}  // namespace inspecttest
