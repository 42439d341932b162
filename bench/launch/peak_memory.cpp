// Measures a program's memory while the stand-in runtime it started is
// still running: peak_memory HOLD_MS PROGRAM [ARGUMENTS...]
//
// Sets KORVANE_BENCH_HOLD_MS to HOLD_MS, which the program hands on to the
// stand-in, starts PROGRAM with the arguments, reads its counters with
// GetProcessMemoryInfo half-way through the hold, then waits for it. Prints
// one line: "peak_working_set=<bytes> peak_pagefile=<bytes> exit=<code>".
// Under Wine the counters of another process are the Linux process's own
// (the peak working set is VmHWM, the peak page-file usage VmPeak), so they
// include Wine's share of that process.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// The launcher's encoding, enough for the benchmark's own arguments.
std::wstring quoted(const std::wstring& element) {
    if (!element.empty() && element.find_first_of(L" \t\"") == std::wstring::npos) return element;
    std::wstring out = L"\"";
    unsigned backslashes = 0;
    for (const wchar_t unit : element) {
        if (unit == L'\\') {
            ++backslashes;
        } else if (unit == L'"') {
            out.append(backslashes + 1, L'\\');
            backslashes = 0;
        } else {
            backslashes = 0;
        }
        out += unit;
    }
    out.append(backslashes, L'\\');
    return out + L"\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fputs("usage: peak_memory HOLD_MS PROGRAM [ARGUMENTS...]\n", stderr);
        return 2;
    }
    const DWORD hold = static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10));
    ::SetEnvironmentVariableW(L"KORVANE_BENCH_HOLD_MS", argv[1]);

    std::wstring commandLine = quoted(argv[2]);
    for (int i = 3; i < argc; ++i) commandLine += L" " + quoted(argv[i]);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(argv[2], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &info)) {
        std::fprintf(stderr, "CreateProcessW failed: %lu\n", ::GetLastError());
        return 1;
    }
    ::CloseHandle(info.hThread);
    ::Sleep(hold / 2);

    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    const bool read = ::GetProcessMemoryInfo(info.hProcess, &counters, sizeof counters);
    // Still running at the reading: otherwise the peak may miss the wait.
    const bool running = ::WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT;
    ::WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(info.hProcess, &code);
    ::CloseHandle(info.hProcess);
    if (!read || !running) {
        std::fprintf(stderr, "no reading while the program ran (read=%d running=%d)\n", read, running);
        return 1;
    }
    std::printf("peak_working_set=%llu peak_pagefile=%llu exit=%lu\n",
                static_cast<unsigned long long>(counters.PeakWorkingSetSize),
                static_cast<unsigned long long>(counters.PeakPagefileUsage), code);
    return 0;
}
