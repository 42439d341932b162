// The stand-in Java runtime of the launch benchmark: a GUI-subsystem program
// without the C runtime that exits with code 0 at once. When the variable
// KORVANE_BENCH_HOLD_MS holds a number it first sleeps that many
// milliseconds, so that its parent can be measured while it waits.
#include <windows.h>

extern "C" [[noreturn]] void __stdcall benchEntry() {
    wchar_t value[16];
    const DWORD length = ::GetEnvironmentVariableW(L"KORVANE_BENCH_HOLD_MS", value, 16);
    if (length > 0 && length < 16) {
        DWORD milliseconds = 0;
        for (DWORD i = 0; i < length && value[i] >= L'0' && value[i] <= L'9'; ++i) {
            milliseconds = milliseconds * 10 + static_cast<DWORD>(value[i] - L'0');
        }
        ::Sleep(milliseconds);
    }
    ::ExitProcess(0);
}
