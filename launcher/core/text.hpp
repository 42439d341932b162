// Text conversions between the launcher's UTF-8 and the system's UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

// Every valid UTF-8 sequence gives its character (a surrogate pair above
// U+FFFF). Each byte that does not begin a valid sequence gives one U+FFFD and
// decoding resumes at the next byte; overlong forms, encoded surrogates and
// values above U+10FFFF are invalid. No terminating NUL is added.
std::u16string utf8ToUtf16(std::string_view text);

// A high surrogate directly followed by a low one gives one character; every
// other surrogate unit gives U+FFFD on its own.
std::string utf16ToUtf8(std::u16string_view units);

// Decodes the UTF-8 sequence at text[i] (i < size) into codePoint and gives
// its length, or 0 when the byte there does not begin a valid sequence.
std::size_t decodeUtf8(std::string_view text, std::size_t i, char32_t& codePoint);

// Appends the UTF-8 form of one code point (no validity check).
void appendUtf8(std::string& out, char32_t codePoint);

// The 32 bits read as a two's-complement integer, in decimal.
std::string signedDecimal(std::uint32_t value);

}  // namespace korvane
