// The bare program of the launch benchmark: the limit program without
// CommandLineToArgvW, so it imports nothing but KERNEL32. Its own arguments
// are forwarded as they stand in its command line, which gives the same
// child command line for arguments that need no re-encoding.
#include "child_command.hpp"

namespace {

bench::ChildPaths paths;
bench::WideText commandLine;

// The text after the program name, which ends at the closing quote when it
// is quoted and at the first space or tab otherwise.
const wchar_t* argumentsOf(const wchar_t* line) {
    if (*line == L'"') {
        ++line;
        while (*line != L'\0' && *line != L'"') ++line;
        if (*line == L'"') ++line;
    } else {
        while (*line != L'\0' && *line != L' ' && *line != L'\t') ++line;
    }
    while (*line == L' ' || *line == L'\t') ++line;
    return line;
}

}  // namespace

extern "C" [[noreturn]] void __stdcall benchEntry() {
    const wchar_t* arguments = argumentsOf(::GetCommandLineW());
    bench::findChildPaths(paths);
    bench::appendFixedElements(commandLine, paths);
    if (*arguments != L'\0') {
        commandLine.append(L' ');
        commandLine.append(arguments);
    }
    bench::runAndExit(paths.java.get(), commandLine.data());
}
