// The launcher's fixed values and the texts it composes itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

inline constexpr std::string_view kCaption = "Korvane";
inline constexpr std::string_view kJarFolderName = "lib";
inline constexpr std::string_view kJarPattern = "*.jar";
inline constexpr std::string_view kClassPathSeparator = ";";
inline constexpr std::string_view kJavaFolder = "jre";
inline constexpr std::string_view kJavaBinFolder = "bin";
inline constexpr std::string_view kJavaFileName = "javaw.exe";
inline constexpr std::string_view kOptionServer = "-server";
inline constexpr std::string_view kOptionMaxHeap = "-Xmx512m";
inline constexpr std::string_view kOptionClassPath = "-classpath";
inline constexpr std::string_view kMainClass = "com.tesmond.korvane.pc.Korvane";
inline constexpr std::string_view kNoJars = "No jars";
// What stands in for the system message when a failed call set no code.
inline constexpr std::string_view kInvalidArgument = "invalid argument";

// The system message of an error code, as the Windows layer supplies it.
using SystemMessageFn = std::string (*)(std::uint32_t code);

// The message a failure text carries: the system's for the code, or
// "invalid argument" where the failed call left the last-error value at 0.
std::string failureMessage(std::uint32_t code, SystemMessageFn message);

// "exit status " and the code as a signed 32-bit decimal.
std::string exitStatusText(std::uint32_t exitCode);

// What the system message falls back to when the system has no text.
std::string winapiErrorText(std::uint32_t code);

// Removes line feeds and carriage returns from the end, in any mix.
std::u16string_view trimTrailingLineBreaks(std::u16string_view message);

}  // namespace korvane
