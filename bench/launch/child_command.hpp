// The Java command line as the launcher builds it, for the launch benchmark's
// reference programs. They run without the C runtime, so this uses kernel32
// alone and fixed buffers: the system caps a command line at 32,767 units.
#pragma once

#include <windows.h>

namespace bench {

constexpr unsigned kCapacity = 32768;

class WideText {
public:
    void append(wchar_t unit) {
        if (length_ + 1 < kCapacity) units_[length_++] = unit;
        units_[length_] = L'\0';
    }
    void append(const wchar_t* text) {
        while (*text != L'\0') append(*text++);
    }
    void appendRun(const wchar_t* text, unsigned count) {
        for (unsigned i = 0; i < count; ++i) append(text[i]);
    }
    void cutTo(unsigned length) {
        length_ = length;
        units_[length_] = L'\0';
    }
    unsigned length() const { return length_; }
    const wchar_t* get() const { return units_; }
    wchar_t* data() { return units_; }

private:
    wchar_t units_[kCapacity] = {};
    unsigned length_ = 0;
};

// The launcher's element encoding: wrapped in quotes only for a space or a
// tab, a double quote escaped with its preceding backslashes doubled, the
// trailing backslashes doubled when wrapped.
inline void appendEncoded(WideText& out, const wchar_t* element) {
    bool space = false;
    bool quote = false;
    for (const wchar_t* p = element; *p != L'\0'; ++p) {
        space = space || *p == L' ' || *p == L'\t';
        quote = quote || *p == L'"';
    }
    if (*element == L'\0') {
        out.append(L"\"\"");
        return;
    }
    if (!space && !quote) {
        out.append(element);
        return;
    }
    if (space) out.append(L'"');
    unsigned backslashes = 0;
    for (const wchar_t* p = element; *p != L'\0'; ++p) {
        if (*p == L'\\') {
            ++backslashes;
        } else if (*p == L'"') {
            for (unsigned i = 0; i < backslashes + 1; ++i) out.append(L'\\');
            backslashes = 0;
        } else {
            backslashes = 0;
        }
        out.append(*p);
    }
    if (space) {
        for (unsigned i = 0; i < backslashes; ++i) out.append(L'\\');
        out.append(L'"');
    }
}

struct ChildPaths {
    WideText java;       // <folder>\jre\bin\javaw.exe
    WideText classPath;  // <folder>\lib\a.jar: the one jar of the bench layout
};

// The folder is the one holding this program, as the launcher finds its own.
inline void findChildPaths(ChildPaths& paths) {
    WideText& folder = paths.java;
    const DWORD count = ::GetModuleFileNameW(nullptr, folder.data(), kCapacity);
    unsigned cut = 0;
    for (unsigned i = 0; i < count; ++i) {
        if (folder.get()[i] == L'\\') cut = i;
    }
    folder.cutTo(cut);
    paths.classPath.appendRun(folder.get(), cut);
    paths.classPath.append(L"\\lib\\a.jar");
    folder.append(L"\\jre\\bin\\javaw.exe");
}

// Everything before the forwarded arguments.
inline void appendFixedElements(WideText& line, const ChildPaths& paths) {
    appendEncoded(line, paths.java.get());
    line.append(L" -server -Xmx512m -classpath ");
    appendEncoded(line, paths.classPath.get());
    line.append(L" com.tesmond.korvane.pc.Korvane");
}

// Starts the program with the command line, waits, and ends with its exit
// code (1 when it cannot be started).
[[noreturn]] inline void runAndExit(const wchar_t* program, wchar_t* commandLine) {
    STARTUPINFOW startup;
    PROCESS_INFORMATION info;
    ::SecureZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    if (!::CreateProcessW(program, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &info)) {
        ::ExitProcess(1);
    }
    ::CloseHandle(info.hThread);
    ::WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 1;
    ::GetExitCodeProcess(info.hProcess, &code);
    ::ExitProcess(code);
}

}  // namespace bench
