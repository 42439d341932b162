// The boundary between the core's UTF-8 and the system's wchar_t strings.
#pragma once

#include <string>
#include <string_view>

namespace korvane {

// UTF-8 to a wchar_t string; bytes that are not valid UTF-8 become U+FFFD.
std::wstring toWide(std::string_view text);

// wchar_t units to UTF-8; unpaired surrogates become U+FFFD.
std::string fromWide(const wchar_t* units, std::size_t count);
std::string fromWide(std::wstring_view units);

}  // namespace korvane
