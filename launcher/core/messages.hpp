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

// "exit status " and the code as a signed 32-bit decimal.
std::string exitStatusText(std::uint32_t exitCode);

// What the system message falls back to when the system has no text.
std::string winapiErrorText(std::uint32_t code);

// Removes line feeds and carriage returns from the end, in any mix.
std::u16string_view trimTrailingLineBreaks(std::u16string_view message);

}  // namespace korvane
