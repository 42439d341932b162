// The fault seam: the definitions of the launcher's system calls in its test
// build. Each one records the call with its arguments and its result, and
// either makes the system's own call or, when the run's selection says so,
// answers in its place.
//
// The selection is the environment variable KORVANE_FAULTS, read at the
// first call (and again at seam::reload, for tests that link the seam into
// their own process): entries "Call=action" or "Call#n=action" (the n-th call of
// that name, counted from 1), separated by ";". Actions:
//   fail:CODE    the call fails as the system reports failure, with CODE as
//                the last-error value (decimal or 0x hex, 0 allowed)
//   return:VALUE WaitForSingleObject and MessageBoxW answer VALUE at once
//   text:TEXT    FormatMessageW answers TEXT as the system would, so a text
//                that does not fit the caller's buffer with its NUL fails
//                with ERROR_INSUFFICIENT_BUFFER; "\r", "\n", "\;" and "\\"
//                stand for a carriage return, a line feed, ";" and "\"
//   cut:CODE     GetModuleFileNameW answers as for a path that does not fit
//                the caller's buffer: the buffer filled with a cut path and
//                its NUL, the buffer's size as the count, CODE as the
//                last-error value; GetEnvironmentVariableW answers every
//                buffer with the buffer's own size, as a system would that
//                never lets the value fit
// A selection that names an unknown call or action ends the process with
// kBadSelectionStatus before anything is called.
//
// The record goes to the file that KORVANE_FAULT_LOG names (appended; none
// when unset), one UTF-8 line per call, written at once, since the launcher
// ends with ExitProcess:
//   Call key=value ... => key=value ...
// Texts are in double quotes with "\\", "\"", "\r", "\n" and "\t" escaped;
// handles are "h:" and their value in hex; a failed call gives "fail
// error=CODE" after "=>", and "injected" when the seam made it fail.

#include "system_calls.hpp"

#include "fault_seam.hpp"
#include "wide.hpp"

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::sys {

namespace {

constexpr UINT kBadSelectionStatus = 0x5EA3;

enum class Action { Fail, Return, Text, Cut };

struct Fault {
    std::string call;
    unsigned ordinal = 0;  // 0: every call of that name
    Action action = Action::Fail;
    DWORD value = 0;
    std::wstring text;
};

struct Counter {
    std::string call;
    unsigned calls = 0;
};

struct Seam {
    std::vector<Fault> faults;
    std::vector<Counter> counters;
    HANDLE log = INVALID_HANDLE_VALUE;
};

// The system's own call: the launcher's reader of variables goes through
// the seam itself.
std::wstring environmentValue(const wchar_t* name) {
    const DWORD needed = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0) return {};
    std::wstring value(needed, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name, value.data(), needed);
    value.resize(length < needed ? length : 0);
    return value;
}

[[noreturn]] void badSelection(const std::wstring& entry) {
    const std::string message = "fault seam: bad selection entry \"" + fromWide(entry) + "\"\n";
    ::OutputDebugStringA(message.c_str());
    ::ExitProcess(kBadSelectionStatus);
}

bool isKnownCall(const std::string& call) {
    for (const char* known : {"CloseHandle", "CommandLineToArgvW", "CreateFileW", "CreateProcessW", "DuplicateHandle",
                              "FormatMessageW", "GetEnvironmentVariableW", "GetExitCodeProcess", "GetFileAttributesExW",
                              "GetModuleFileNameW",
                              "GetProcessTimes", "MessageBoxW", "WaitForSingleObject"}) {
        if (call == known) return true;
    }
    return false;
}

DWORD parseNumber(const std::wstring& text, const std::wstring& entry) {
    if (text.empty()) badSelection(entry);
    wchar_t* end = nullptr;
    const unsigned long value = std::wcstoul(text.c_str(), &end, 0);
    if (*end != L'\0') badSelection(entry);
    return static_cast<DWORD>(value);
}

std::wstring unescape(std::wstring_view text, const std::wstring& entry) {
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) badSelection(entry);
        switch (text[i]) {
        case L'r': out += L'\r'; break;
        case L'n': out += L'\n'; break;
        case L';': out += L';'; break;
        case L'\\': out += L'\\'; break;
        default: badSelection(entry);
        }
    }
    return out;
}

Fault parseFault(const std::wstring& entry) {
    Fault fault;
    const auto equals = entry.find(L'=');
    if (equals == std::wstring::npos) badSelection(entry);
    std::wstring call = entry.substr(0, equals);
    if (const auto hash = call.find(L'#'); hash != std::wstring::npos) {
        fault.ordinal = parseNumber(call.substr(hash + 1), entry);
        if (fault.ordinal == 0) badSelection(entry);
        call.resize(hash);
    }
    fault.call = fromWide(call);
    if (!isKnownCall(fault.call)) badSelection(entry);
    const std::wstring action = entry.substr(equals + 1);
    const auto colon = action.find(L':');
    if (colon == std::wstring::npos) badSelection(entry);
    const std::wstring kind = action.substr(0, colon);
    const std::wstring argument = action.substr(colon + 1);
    if (kind == L"fail") {
        fault.action = Action::Fail;
        fault.value = parseNumber(argument, entry);
    } else if (kind == L"return" && (fault.call == "WaitForSingleObject" || fault.call == "MessageBoxW")) {
        fault.action = Action::Return;
        fault.value = parseNumber(argument, entry);
    } else if (kind == L"cut" && (fault.call == "GetModuleFileNameW" || fault.call == "GetEnvironmentVariableW")) {
        fault.action = Action::Cut;
        fault.value = parseNumber(argument, entry);
    } else if (kind == L"text" && fault.call == "FormatMessageW") {
        fault.action = Action::Text;
        fault.text = unescape(argument, entry);
    } else {
        badSelection(entry);
    }
    return fault;
}

// Entries end at a ";" that no "\" escapes.
std::vector<Fault> parseSelection(const std::wstring& selection) {
    std::vector<Fault> faults;
    std::wstring entry;
    for (std::size_t i = 0; i <= selection.size(); ++i) {
        if (i == selection.size() || selection[i] == L';') {
            if (!entry.empty()) faults.push_back(parseFault(entry));
            entry.clear();
        } else if (selection[i] == L'\\' && i + 1 < selection.size()) {
            entry += selection[i];
            entry += selection[++i];
        } else {
            entry += selection[i];
        }
    }
    return faults;
}

Seam load() {
    const DWORD error = ::GetLastError();
    Seam s;
    s.faults = parseSelection(environmentValue(L"KORVANE_FAULTS"));
    const std::wstring logPath = environmentValue(L"KORVANE_FAULT_LOG");
    if (!logPath.empty()) {
        s.log = ::CreateFileW(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    ::SetLastError(error);
    return s;
}

Seam& state() {
    static Seam s = load();
    return s;
}

// Counts this call of `call` and gives the fault selected for it, if any.
const Fault* faultFor(const char* call) {
    Seam& s = state();
    unsigned ordinal = 0;
    for (auto& counter : s.counters) {
        if (counter.call == call) ordinal = ++counter.calls;
    }
    if (ordinal == 0) {
        s.counters.push_back({call, 1});
        ordinal = 1;
    }
    for (const auto& fault : s.faults) {
        if (fault.call == call && (fault.ordinal == 0 || fault.ordinal == ordinal)) return &fault;
    }
    return nullptr;
}

// One line of the record; written whole when the call is done. The
// thread's last-error value is the same after the write as before it.
class Line {
public:
    explicit Line(const char* call) : text_(call) {}

    Line& number(const char* key, unsigned long long value) {
        return field(key, std::to_string(value));
    }
    Line& hex(const char* key, unsigned long long value) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "0x%llx", value);
        return field(key, buffer);
    }
    Line& handle(const char* key, HANDLE value) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "h:0x%llx",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(value)));
        return field(key, buffer);
    }
    Line& pointer(const char* key, const void* value) { return field(key, value == nullptr ? "0" : "set"); }
    Line& text(const char* key, const wchar_t* value) {
        if (value == nullptr) return field(key, "null");
        return text(key, std::wstring_view(value));
    }
    Line& text(const char* key, std::wstring_view value) {
        std::string quoted = "\"";
        for (const char c : fromWide(value)) {
            switch (c) {
            case '\\': quoted += "\\\\"; break;
            case '"': quoted += "\\\""; break;
            case '\r': quoted += "\\r"; break;
            case '\n': quoted += "\\n"; break;
            case '\t': quoted += "\\t"; break;
            default: quoted += c;
            }
        }
        return field(key, quoted + "\"");
    }
    // What the call gave back starts here.
    Line& result() {
        text_ += " =>";
        return *this;
    }
    Line& word(const char* word) {
        text_ += ' ';
        text_ += word;
        return *this;
    }
    Line& failed(DWORD error, const Fault* fault) {
        word("fail").number("error", error);
        if (fault != nullptr) word("injected");
        return *this;
    }

    void write() {
        const HANDLE log = state().log;
        if (log == INVALID_HANDLE_VALUE) return;
        const DWORD error = ::GetLastError();
        text_ += "\r\n";
        DWORD written = 0;
        ::WriteFile(log, text_.data(), static_cast<DWORD>(text_.size()), &written, nullptr);
        ::SetLastError(error);
    }

private:
    Line& field(const char* key, const std::string& value) {
        text_ += ' ';
        text_ += key;
        text_ += '=';
        text_ += value;
        return *this;
    }
    std::string text_;
};

// A failing answer: the fault's code as the last-error value.
template <typename Result>
Result failWith(const Fault& fault, Result failure) {
    ::SetLastError(fault.value);
    return failure;
}

}  // namespace

// What the system gives for a path longer than the buffer: as much of it as
// fits with a NUL, and the buffer's size.
DWORD cutPath(const Fault& fault, LPWSTR buffer, DWORD size) {
    if (size == 0) return failWith(fault, DWORD{0});
    for (DWORD i = 0; i + 1 < size; ++i) buffer[i] = L'x';
    buffer[size - 1] = L'\0';
    ::SetLastError(fault.value);
    return size;
}

DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
    Line line("GetModuleFileNameW");
    line.pointer("module", module).number("size", size);
    const Fault* fault = faultFor("GetModuleFileNameW");
    DWORD count;
    if (fault == nullptr) count = ::GetModuleFileNameW(module, buffer, size);
    else if (fault->action == Action::Cut) count = cutPath(*fault, buffer, size);
    else count = failWith(*fault, DWORD{0});
    const DWORD error = ::GetLastError();
    line.result();
    if (count == 0) line.failed(error, fault);
    else line.number("count", count).text("path", std::wstring_view(buffer, count < size ? count : size));
    line.write();
    return count;
}

LPWSTR* WINAPI CommandLineToArgvW(LPCWSTR commandLine, int* count) {
    Line line("CommandLineToArgvW");
    line.text("commandLine", commandLine);
    const Fault* fault = faultFor("CommandLineToArgvW");
    LPWSTR* argv = fault ? failWith(*fault, static_cast<LPWSTR*>(nullptr)) : ::CommandLineToArgvW(commandLine, count);
    const DWORD error = ::GetLastError();
    line.result();
    if (argv == nullptr) line.failed(error, fault);
    else line.number("count", static_cast<unsigned>(*count));
    line.write();
    return argv;
}

HANDLE WINAPI CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE templateFile) {
    Line line("CreateFileW");
    line.text("name", name).hex("access", access).hex("share", share).pointer("security", security)
        .number("disposition", disposition).hex("flags", flags).pointer("template", templateFile);
    const Fault* fault = faultFor("CreateFileW");
    const HANDLE file = fault ? failWith(*fault, INVALID_HANDLE_VALUE)
                              : ::CreateFileW(name, access, share, security, disposition, flags, templateFile);
    const DWORD error = ::GetLastError();
    line.result();
    if (file == INVALID_HANDLE_VALUE) line.failed(error, fault);
    else line.handle("handle", file);
    line.write();
    return file;
}

BOOL WINAPI DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target,
                            DWORD access, BOOL inherit, DWORD options) {
    const HANDLE self = ::GetCurrentProcess();
    Line line("DuplicateHandle");
    if (sourceProcess == self) line.word("from=self");
    else line.handle("from", sourceProcess);
    line.handle("source", source);
    if (targetProcess == self) line.word("to=self");
    else line.handle("to", targetProcess);
    line.hex("access", access).number("inherit", static_cast<unsigned>(inherit)).hex("options", options);
    const Fault* fault = faultFor("DuplicateHandle");
    const BOOL ok = fault ? failWith(*fault, BOOL{FALSE})
                          : ::DuplicateHandle(sourceProcess, source, targetProcess, target, access, inherit, options);
    const DWORD error = ::GetLastError();
    line.result();
    if (!ok) line.failed(error, fault);
    else line.handle("handle", *target);
    line.write();
    return ok;
}

BOOL WINAPI CreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                           LPSECURITY_ATTRIBUTES threadAttributes, BOOL inherit, DWORD creationFlags,
                           LPVOID environment, LPCWSTR directory, LPSTARTUPINFOW startup,
                           LPPROCESS_INFORMATION information) {
    Line line("CreateProcessW");
    line.text("application", application).text("commandLine", commandLine).number("inherit", static_cast<unsigned>(inherit))
        .hex("flags", creationFlags).pointer("environment", environment).text("directory", directory)
        .hex("startupFlags", startup->dwFlags).handle("stdin", startup->hStdInput)
        .handle("stdout", startup->hStdOutput).handle("stderr", startup->hStdError);
    const Fault* fault = faultFor("CreateProcessW");
    const BOOL ok = fault ? failWith(*fault, BOOL{FALSE})
                          : ::CreateProcessW(application, commandLine, processAttributes, threadAttributes, inherit,
                                             creationFlags, environment, directory, startup, information);
    const DWORD error = ::GetLastError();
    line.result();
    if (!ok) line.failed(error, fault);
    else line.handle("process", information->hProcess).handle("thread", information->hThread);
    line.write();
    return ok;
}

BOOL WINAPI CloseHandle(HANDLE handle) {
    Line line("CloseHandle");
    line.handle("handle", handle);
    const Fault* fault = faultFor("CloseHandle");
    const BOOL ok = fault ? failWith(*fault, BOOL{FALSE}) : ::CloseHandle(handle);
    const DWORD error = ::GetLastError();
    line.result();
    if (!ok) line.failed(error, fault);
    else line.word("ok");
    line.write();
    return ok;
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD timeout) {
    Line line("WaitForSingleObject");
    line.handle("handle", handle).hex("timeout", timeout);
    const Fault* fault = faultFor("WaitForSingleObject");
    DWORD result;
    if (fault == nullptr) result = ::WaitForSingleObject(handle, timeout);
    else if (fault->action == Action::Return) result = fault->value;
    else result = failWith(*fault, WAIT_FAILED);
    const DWORD error = ::GetLastError();
    line.result();
    if (result == WAIT_FAILED) line.failed(error, fault);
    else line.hex("result", result);
    line.write();
    return result;
}

BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD code) {
    Line line("GetExitCodeProcess");
    line.handle("handle", process);
    const Fault* fault = faultFor("GetExitCodeProcess");
    const BOOL ok = fault ? failWith(*fault, BOOL{FALSE}) : ::GetExitCodeProcess(process, code);
    const DWORD error = ::GetLastError();
    line.result();
    if (!ok) line.failed(error, fault);
    else line.hex("code", *code);
    line.write();
    return ok;
}

BOOL WINAPI GetProcessTimes(HANDLE process, LPFILETIME creation, LPFILETIME exit, LPFILETIME kernel,
                            LPFILETIME user) {
    Line line("GetProcessTimes");
    line.handle("handle", process);
    const Fault* fault = faultFor("GetProcessTimes");
    const BOOL ok = fault ? failWith(*fault, BOOL{FALSE}) : ::GetProcessTimes(process, creation, exit, kernel, user);
    const DWORD error = ::GetLastError();
    line.result();
    if (!ok) line.failed(error, fault);
    else line.word("ok");
    line.write();
    return ok;
}

DWORD WINAPI GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
    Line line("GetEnvironmentVariableW");
    line.text("name", name).number("size", size);
    const Fault* fault = faultFor("GetEnvironmentVariableW");
    DWORD count;
    if (fault == nullptr) {
        count = ::GetEnvironmentVariableW(name, buffer, size);
    } else if (fault->action == Action::Cut) {
        ::SetLastError(fault->value);
        count = size;
    } else {
        count = failWith(*fault, DWORD{0});
    }
    const DWORD error = ::GetLastError();
    line.result();
    if (count == 0) line.failed(error, fault);
    else line.number("count", count);
    line.write();
    return count;
}

BOOL WINAPI GetFileAttributesExW(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID information) {
    Line line("GetFileAttributesExW");
    line.text("name", name).number("level", static_cast<unsigned>(level));
    const Fault* fault = faultFor("GetFileAttributesExW");
    const BOOL ok = fault ? failWith(*fault, BOOL{FALSE}) : ::GetFileAttributesExW(name, level, information);
    const DWORD error = ::GetLastError();
    line.result();
    if (!ok) line.failed(error, fault);
    else line.hex("attributes", static_cast<const WIN32_FILE_ATTRIBUTE_DATA*>(information)->dwFileAttributes);
    line.write();
    return ok;
}

DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID source, DWORD id, DWORD language, LPWSTR buffer, DWORD size,
                            va_list* arguments) {
    Line line("FormatMessageW");
    line.hex("flags", flags).pointer("source", source).hex("id", id).hex("language", language).number("size", size)
        .pointer("arguments", arguments);
    const Fault* fault = faultFor("FormatMessageW");
    DWORD written = 0;
    if (fault == nullptr) {
        written = ::FormatMessageW(flags, source, id, language, buffer, size, arguments);
    } else if (fault->action == Action::Text && !(flags & FORMAT_MESSAGE_ALLOCATE_BUFFER)) {
        // The system fails rather than cut a text that does not fit with
        // its terminating NUL.
        if (fault->text.size() + 1 > size) {
            ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
        } else {
            fault->text.copy(buffer, fault->text.size());
            buffer[fault->text.size()] = L'\0';
            written = static_cast<DWORD>(fault->text.size());
        }
    } else {
        written = failWith(*fault, DWORD{0});
    }
    const DWORD error = ::GetLastError();
    line.result();
    if (written == 0) line.failed(error, fault);
    else line.number("count", written).text("text", std::wstring_view(buffer, written));
    line.write();
    return written;
}

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style) {
    Line line("MessageBoxW");
    line.pointer("owner", owner).text("text", text).text("caption", caption).hex("style", style);
    const Fault* fault = faultFor("MessageBoxW");
    int result;
    if (fault == nullptr) result = ::MessageBoxW(owner, text, caption, style);
    else if (fault->action == Action::Return) result = static_cast<int>(fault->value);
    else result = failWith(*fault, 0);
    line.result().number("result", static_cast<unsigned>(result));
    line.write();
    return result;
}

}  // namespace korvane::sys

namespace korvane::seam {

void reload() {
    sys::Seam& s = sys::state();
    if (s.log != INVALID_HANDLE_VALUE) ::CloseHandle(s.log);
    s = sys::load();
}

}  // namespace korvane::seam
