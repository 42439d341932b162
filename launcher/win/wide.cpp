/*
 * Converts UTF-8 to and from wchar_t strings through char16_t units, which the static_assert
 * requires to match wchar_t in size.
 */
#include "wide.hpp"

#include "text.hpp"

namespace korvane {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wchar_t holds one UTF-16 unit");

std::wstring toWide(std::string_view text) {
    const std::u16string units = utf8ToUtf16(text);
    return std::wstring(units.begin(), units.end());
}

std::string fromWide(const wchar_t* units, std::size_t count) {
    return utf16ToUtf8(std::u16string(units, units + count));
}

std::string fromWide(std::wstring_view units) { return fromWide(units.data(), units.size()); }

}  // namespace korvane
