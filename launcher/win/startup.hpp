// What the process reads and sets once, before the launch begins.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// Keeps the error mode the process was started with and adds
// SEM_FAILCRITICALERRORS, SEM_NOGPFAULTERRORBOX and SEM_NOOPENFILEERRORBOX.
void setStartupErrorMode();

struct LauncherArguments {
    bool ok = false;
    std::uint32_t error = 0;  // when the split failed
    std::vector<std::string> elements;  // program name first
};

// The launcher's own command line as the system splits it, every element
// cut to its first 8192 units.
LauncherArguments readLauncherArguments();

struct ExecutablePath {
    bool ok = false;
    std::uint32_t error = 0;  // when the read failed, 0 included
    std::string path;         // normalised
};

// The running executable's path, read whole however long it is.
ExecutablePath readExecutablePath();

}  // namespace korvane
