#include "startup.hpp"

#include "cmdline.hpp"
#include "growing_read.hpp"
#include "handle.hpp"
#include "paths.hpp"
#include "system_calls.hpp"
#include "wide.hpp"

#include <windows.h>
#include <shellapi.h>

namespace korvane {

void setStartupErrorMode() {
    // SetErrorMode answers with the mode it replaces, so the first call reads
    // the inherited mode and the second adds our flags to it.
    const UINT inherited = ::SetErrorMode(SEM_NOGPFAULTERRORBOX);
    ::SetErrorMode(inherited | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

LauncherArguments readLauncherArguments() {
    LauncherArguments result;
    int count = 0;
    ::SetLastError(0);
    // The array and its strings are one LocalAlloc block.
    UniqueArgv argv(sys::CommandLineToArgvW(::GetCommandLineW(), &count));
    if (!argv) {
        result.error = ::GetLastError();
        return result;
    }
    // Every element the split gives is kept, also beyond 8192: dropping the
    // user's arguments past some count would start the application with a
    // request other than the one made. The system's own limit on the length
    // of a command line is what bounds the list.
    result.elements.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::wstring_view element(argv.get()[i]);
        result.elements.push_back(
            argumentFromUnits(std::u16string(element.begin(), element.end())));
    }
    result.ok = true;
    return result;
}

ExecutablePath readExecutablePath() {
    // Paths beyond MAX_PATH exist (long-path aware systems, \\?\ installs);
    // a cut path would name the wrong folder, so the buffer grows until the
    // path fits, up to the longest path the system can hold.
    // GetModuleFileNameW answers a buffer that is too small with its size.
    constexpr std::size_t kFirstSize = MAX_PATH;
    constexpr std::size_t kLargestSize = 32768;
    ExecutablePath result;
    std::wstring buffer;
    DWORD count = 0;
    for (std::size_t size = kFirstSize; size != 0; size = grownBufferSize(size, count, kLargestSize)) {
        buffer.assign(size, L'\0');
        ::SetLastError(0);
        count = sys::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(size));
        if (count == 0) {
            result.error = ::GetLastError();
            return result;
        }
        if (count < size) {
            result.path = normalizePath(fromWide(buffer.data(), count));
            result.ok = true;
            return result;
        }
    }
    result.error = ERROR_INSUFFICIENT_BUFFER;
    return result;
}

}  // namespace korvane
