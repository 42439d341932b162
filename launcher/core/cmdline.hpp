// The Java command line, and the launcher's own arguments as read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One element as the Java runtime's argument parsing will read it back.
std::string encodeArgument(std::string_view element);

// The encoded elements separated by single spaces.
std::string buildCommandLine(const std::vector<std::string>& elements);

constexpr std::size_t kMaxArgumentUnits = 8192;

// One element of the system's split, cut to its first 8192 units and
// converted; a high surrogate left alone by the cut becomes U+FFFD.
std::string argumentFromUnits(std::u16string_view units);

}  // namespace korvane
