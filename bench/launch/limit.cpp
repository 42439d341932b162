// The limit program of the launch benchmark: only what the launcher's
// required system calls make unavoidable. It splits its command line with
// CommandLineToArgvW (which loads SHELL32), starts the stand-in runtime with
// the command line the launcher would build, waits for it and exits with
// its code. No C runtime, no listing, no executable test, no environment
// copy, no null-device handles.
#include "child_command.hpp"

#include <shellapi.h>

namespace {

bench::ChildPaths paths;
bench::WideText commandLine;

}  // namespace

extern "C" [[noreturn]] void __stdcall benchEntry() {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr) ::ExitProcess(1);
    bench::findChildPaths(paths);
    bench::appendFixedElements(commandLine, paths);
    for (int i = 1; i < count; ++i) {
        commandLine.append(L' ');
        bench::appendEncoded(commandLine, arguments[i]);
    }
    ::LocalFree(arguments);
    bench::runAndExit(paths.java.get(), commandLine.data());
}
