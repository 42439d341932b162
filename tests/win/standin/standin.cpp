// Stand-in for javaw.exe in end-to-end tests.
//
// It records what it was started with into "standin.rec" beside its own
// executable, then ends with the exit code that "standin.ctl" beside it asks
// for (0 when there is no control file). It reads nothing from its
// environment, so a test may hand it an empty one.
//
// Record layout (little-endian; a "text" is a uint32 count of UTF-16 units
// followed by exactly those units, so unpaired surrogates and "=" entries
// survive unchanged):
//   "KSR1"
//   text   raw command line (GetCommandLineW)
//   uint32 count, then that many texts: CommandLineToArgvW's split
//          (count kSplitFailed and nothing else when the split failed)
//   uint32 count, then that many texts: the environment block's entries in
//          block order, without their terminating zero units
//   text   current directory (GetCurrentDirectoryW)
//   text   own module path (GetModuleFileNameW)
//   3 x handle record, for STD_INPUT, STD_OUTPUT, STD_ERROR:
//          uint32 flags (kHandle* of standin_format.hpp), uint32 GetFileType,
//          text   object name (NtQueryObject ObjectNameInformation, may be empty)
//   uint32 error mode (GetErrorMode)
//   uint32 STARTUPINFO dwFlags, uint32 STARTUPINFO wShowWindow
//   uint32 own process id
//
// Control file: ASCII lines "key value"; unknown keys are ignored.
//   exit N     exit code, decimal or 0x-hex, unsigned 32-bit
//   ready NAME signal the named event once the record is in place
//   wait NAME  then wait (at most 120 s) until the named event is signalled
#include <windows.h>
#include <shellapi.h>
#include <winternl.h>

#include "../e2e/standin_format.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace korvane::standin;

constexpr DWORD kWaitLimitMs = 120000;
// Ends the stand-in when its record could not be written, so that a test
// sees a code no test asks for.
constexpr UINT kRecordFailedExitCode = 0x5EC0DE;

class Record {
public:
    void magic(const char (&tag)[5]) { bytes_.append(tag, 4); }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void text(const wchar_t* units, std::size_t count) {
        u32(static_cast<std::uint32_t>(count));
        for (std::size_t i = 0; i < count; ++i) {
            const auto u = static_cast<std::uint16_t>(units[i]);
            bytes_.push_back(static_cast<char>(u & 0xFF));
            bytes_.push_back(static_cast<char>(u >> 8));
        }
    }
    void text(const std::wstring& s) { text(s.data(), s.size()); }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

std::wstring modulePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring currentDirectory() {
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) return {};
    std::vector<wchar_t> buffer(needed);
    const DWORD n = GetCurrentDirectoryW(needed, buffer.data());
    return std::wstring(buffer.data(), n < needed ? n : 0);
}

// The kernel's name of the object behind a handle, e.g. "\Device\Null".
std::wstring objectName(HANDLE h) {
    using NtQueryObjectFn = LONG(NTAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return {};
    const auto query = reinterpret_cast<NtQueryObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryObject")));
    if (query == nullptr) return {};
    alignas(UNICODE_STRING) unsigned char buffer[4096];
    ULONG length = 0;
    constexpr int kObjectNameInformation = 1;
    if (query(h, kObjectNameInformation, buffer, sizeof buffer, &length) < 0) return {};
    const auto* name = reinterpret_cast<const UNICODE_STRING*>(buffer);
    if (name->Buffer == nullptr) return {};
    return std::wstring(name->Buffer, name->Length / sizeof(wchar_t));
}

struct ReadProbe {
    HANDLE handle;
    BOOL ok;
    DWORD got;
};

DWORD WINAPI readOneByte(LPVOID param) {
    auto* probe = static_cast<ReadProbe*>(param);
    char byte = 0;
    probe->ok = ReadFile(probe->handle, &byte, 1, &probe->got, nullptr);
    return 0;
}

void recordHandle(Record& rec, DWORD which) {
    const HANDLE h = GetStdHandle(which);
    std::uint32_t flags = 0;
    DWORD type = FILE_TYPE_UNKNOWN;
    std::wstring name;
    if (h != nullptr && h != INVALID_HANDLE_VALUE) {
        flags |= kHandleValid;
        type = GetFileType(h);
        name = objectName(h);
        DWORD mode = 0;
        if (GetConsoleMode(h, &mode)) flags |= kHandleIsConsole;
        // Only a character device that is no console is probed: a pipe or a
        // disk file must not receive a stray byte, and NUL is a character
        // device.
        if (type != FILE_TYPE_CHAR || (flags & kHandleIsConsole)) {
            // not probed
        } else if (which != STD_INPUT_HANDLE) {
            DWORD written = 0;
            if (WriteFile(h, "x", 1, &written, nullptr) && written == 1) flags |= kHandleWriteOk;
        } else {
            // A character device other than NUL may block: read on a thread
            // of its own and give up after a while.
            // The probe is left behind (not freed) if the read never returns.
            auto* probe = new ReadProbe{h, FALSE, 0};
            const HANDLE thread = CreateThread(nullptr, 0, readOneByte, probe, 0, nullptr);
            if (thread != nullptr) {
                if (WaitForSingleObject(thread, 2000) == WAIT_OBJECT_0) {
                    if (probe->ok) flags |= kHandleReadOk;
                    if (probe->ok && probe->got == 0) flags |= kHandleReadEof;
                    delete probe;
                } else {
                    flags |= kHandleReadBlocked;
                }
                CloseHandle(thread);
            }
        }
    }
    rec.u32(flags);
    rec.u32(type);
    rec.text(name);
}

std::wstring folderOf(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

bool writeAtomically(const std::wstring& path, const std::string& bytes) {
    const std::wstring temp = path + L".tmp";
    const HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    const BOOL flushed = FlushFileBuffers(file);
    CloseHandle(file);
    if (!ok || !flushed || written != bytes.size()) return false;
    return MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

struct Control {
    std::uint32_t exitCode = 0;
    std::wstring readyEvent;
    std::wstring waitEvent;
};

std::uint32_t parseNumber(const std::string& s) {
    std::uint64_t v = 0;
    std::size_t i = 0;
    unsigned base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        i = 2;
    }
    for (; i < s.size(); ++i) {
        const char c = s[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else break;
        v = v * base + digit;
    }
    return static_cast<std::uint32_t>(v);
}

Control readControl(const std::wstring& path) {
    Control control;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return control;
    std::string content;
    char chunk[512];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) content.append(chunk, got);
    CloseHandle(file);

    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t end = content.find('\n', pos);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(pos, end - pos);
        pos = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        const auto space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string key = line.substr(0, space);
        const std::string value = line.substr(space + 1);
        const std::wstring wide(value.begin(), value.end());  // ASCII by contract
        if (key == "exit") control.exitCode = parseNumber(value);
        else if (key == "ready") control.readyEvent = wide;
        else if (key == "wait") control.waitEvent = wide;
    }
    return control;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::wstring self = modulePath();
    const std::wstring folder = folderOf(self);

    Record rec;
    rec.magic(kRecordMagic);

    const wchar_t* raw = GetCommandLineW();
    rec.text(raw, wcslen(raw));

    int argc = 0;
    if (LPWSTR* argv = CommandLineToArgvW(raw, &argc)) {
        rec.u32(static_cast<std::uint32_t>(argc));
        for (int i = 0; i < argc; ++i) rec.text(argv[i], wcslen(argv[i]));
        LocalFree(argv);
    } else {
        rec.u32(kSplitFailed);
    }

    std::vector<std::wstring> environment;
    if (LPWCH block = GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p != L'\0'; p += wcslen(p) + 1) environment.emplace_back(p);
        FreeEnvironmentStringsW(block);
    }
    rec.u32(static_cast<std::uint32_t>(environment.size()));
    for (const auto& entry : environment) rec.text(entry);

    rec.text(currentDirectory());
    rec.text(self);
    recordHandle(rec, STD_INPUT_HANDLE);
    recordHandle(rec, STD_OUTPUT_HANDLE);
    recordHandle(rec, STD_ERROR_HANDLE);
    rec.u32(GetErrorMode());

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    rec.u32(startup.dwFlags);
    rec.u32(startup.wShowWindow);
    rec.u32(GetCurrentProcessId());

    const Control control = readControl(folder + kControlFileName);
    if (!writeAtomically(folder + kRecordFileName, rec.bytes())) ExitProcess(kRecordFailedExitCode);

    if (!control.readyEvent.empty()) {
        if (HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, control.readyEvent.c_str())) {
            SetEvent(ready);
            CloseHandle(ready);
        }
    }
    if (!control.waitEvent.empty()) {
        if (HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, control.waitEvent.c_str())) {
            WaitForSingleObject(release, kWaitLimitMs);
            CloseHandle(release);
        }
    }
    ExitProcess(control.exitCode);
}
