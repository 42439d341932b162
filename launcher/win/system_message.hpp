// Texts of system error codes, and the failure report.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

// The system's text for an error code: asked in US English, then in the
// default language, else "winapi error #" and the code. Never fails.
std::string systemMessage(std::uint32_t code);

// As above, but a failed call that left the last-error value at 0 set no
// code, so "invalid argument" stands in its place.
std::string failureMessage(std::uint32_t code);

// Shows the failure text in the message box and ends the process with
// status 1. Never returns.
[[noreturn]] void errBox(std::string_view text);

}  // namespace korvane
