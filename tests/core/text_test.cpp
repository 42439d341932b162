// Conversions at the system boundary and the texts the launcher composes.

#include "messages.hpp"
#include "road.hpp"
#include "text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

// One table row: the name serves as both the test name and the printed value, with the input bytes
// and the expected units.
struct Utf8Case {
    const char* name;
    std::string bytes;
    std::u16string units;
};

// Makes gtest print just the case name instead of dumping the raw byte strings.
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8ToUtf16 : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToUtf16, GivesEachCharacterOrOneReplacementPerBadByte) {
    EXPECT_EQ(utf8ToUtf16(GetParam().bytes), GetParam().units);
}

// The invalid cases show the rule. Each byte of a malformed or truncated sequence, lead byte
// included, becomes its own U+FFFD, and decoding resumes at the next byte, so an ASCII letter
// after it survives. The lambda turns each case name into the test name, which is why names hold
// only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToUtf16,
    testing::Values(
        Utf8Case{"Empty", "", u""},
        Utf8Case{"Ascii", "D:\\App", u"D:\\App"},
        Utf8Case{"TwoAndThreeBytes", "Zo\xC3\xAB \xD0\x94 \xE2\x82\xAC", u"Zo\u00EB \u0414 \u20AC"},
        Utf8Case{"AboveBmpGivesAPair", "\xF0\x9F\x98\x80", u"\U0001F600"},
        Utf8Case{"HighestCodePoint", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        Utf8Case{"LoneContinuation", "a\x80" "b", u"a\uFFFDb"},
        Utf8Case{"OverlongSlash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        Utf8Case{"OverlongThreeBytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        Utf8Case{"AboveUnicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        Utf8Case{"TruncatedAtEnd", "x\xE2\x82", u"x\uFFFD\uFFFD"},
        Utf8Case{"TruncatedBeforeAscii", "\xE2\x82" "A", u"\uFFFD\uFFFDA"},
        Utf8Case{"InvalidLeadBytes", "\xF5\xFF", u"\uFFFD\uFFFD"}),
    [](const testing::TestParamInfo<Utf8Case>& param) { return std::string(param.param.name); });

struct Utf16Case {
    const char* name;
    std::u16string units;
    std::string bytes;
};

void PrintTo(const Utf16Case& c, std::ostream* os) { *os << c.name; }

class Utf16ToUtf8 : public testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16ToUtf8, JoinsPairsAndReplacesUnpairedSurrogates) {
    EXPECT_EQ(utf16ToUtf8(GetParam().units), GetParam().bytes);
}

// An unpaired surrogate in any position, high or low, becomes the three-byte U+FFFD. A NUL unit is
// kept as a zero byte instead of ending the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16ToUtf8,
    testing::Values(
        Utf16Case{"Pair", u"\U0001F923", "\xF0\x9F\xA4\xA3"},
        Utf16Case{"LoneHigh", std::u16string{u'a', char16_t(0xD83D), u'b'}, "a\xEF\xBF\xBD" "b"},
        Utf16Case{"LoneLow", std::u16string{char16_t(0xDE00)}, "\xEF\xBF\xBD"},
        Utf16Case{"HighAtEnd", std::u16string{u'x', char16_t(0xD83D)}, "x\xEF\xBF\xBD"},
        // The unit after an unpaired high half is read on its own.
        Utf16Case{"TwoHighsThenLow", std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
                  "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        Utf16Case{"LowThenHigh", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        Utf16Case{"NulKept", std::u16string(1, u'\0'), std::string(1, '\0')}),
    [](const testing::TestParamInfo<Utf16Case>& param) { return std::string(param.param.name); });

// Tries all 0x110000 code points minus the 2048 surrogates, 1,112,064 values in all. ASSERT stops
// at the first failure and prints its code point in hex.
TEST(Utf8RoundTrip, EveryScalarValueSurvivesBothWays) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string bytes;
        appendUtf8(bytes, c);
        ASSERT_EQ(utf16ToUtf8(utf8ToUtf16(bytes)), bytes) << "U+" << std::hex << static_cast<unsigned>(c);
    }
}

// Codes at or above 0x80000000 are shown with 2^32 taken away. For example, 0xC0000005 is
// 3221225477, and 3221225477 - 4294967296 = -1073741819.
TEST(ExitStatus, IsTheCodeAsASigned32BitNumber) {
    const struct {
        std::uint32_t code;
        const char* text;
    } cases[] = {
        {1, "exit status 1"},
        {259, "exit status 259"},
        {0x7FFFFFFF, "exit status 2147483647"},
        {0xC0000005, "exit status -1073741819"},
        {0x80000000, "exit status -2147483648"},
        {0xFFFFFFFF, "exit status -1"},
    };
    for (const auto& c : cases) EXPECT_EQ(exitStatusText(c.code), c.text);
}

// As with the exit status: 0xE0434352 is 3762504530, and taking away 4294967296 gives -532462766.
TEST(WinapiError, ShowsCodesWithTheTopBitAsNegative) {
    EXPECT_EQ(winapiErrorText(0), "winapi error #0");
    EXPECT_EQ(winapiErrorText(15100), "winapi error #15100");
    EXPECT_EQ(winapiErrorText(0xE0434352), "winapi error #-532462766");
}

// Only CR and LF are removed, in any order and only from the end. Line breaks inside the text
// stay, and so does a space just before the break.
TEST(TrailingLineBreaks, GoFromTheEndOnlyInAnyMix) {
    EXPECT_EQ(trimTrailingLineBreaks(u"Access is denied.\r\n"), u"Access is denied.");
    EXPECT_EQ(trimTrailingLineBreaks(u"a\r\nb\n\r\n\r"), u"a\r\nb");
    EXPECT_EQ(trimTrailingLineBreaks(u"ends in space \r\n"), u"ends in space ");
    EXPECT_EQ(trimTrailingLineBreaks(u"\r\n"), u"");
    EXPECT_EQ(trimTrailingLineBreaks(u"no break"), u"no break");
}

// The separator goes only between paths, so a single path comes back unchanged.
TEST(ClassPath, JoinsWithSemicolonsAndNothingAtTheEnds) {
    EXPECT_EQ(joinClassPath({R"(D:\App\lib\x.jar)"}), R"(D:\App\lib\x.jar)");
    EXPECT_EQ(joinClassPath({R"(D:\App\lib\a.jar)", R"(D:\App\lib\b.jar)"}), R"(D:\App\lib\a.jar;D:\App\lib\b.jar)");
    // Paths are joined as they are: no quoting, even with ";" or spaces.
    EXPECT_EQ(joinClassPath({R"(D:\My App\lib\a;b.jar)", R"(D:\My App\lib\c.jar)"}),
              R"(D:\My App\lib\a;b.jar;D:\My App\lib\c.jar)");
}

// The fixed options, the class-path pair and the main class come first, and forwarded arguments
// are kept as given, empty ones included. With nothing forwarded the list has exactly five
// elements and ends at the main class.
TEST(ArgumentList, PutsTheOptionsFirstAndForwardedArgumentsAfterTheMainClass) {
    const std::vector<std::string> forwarded{"-Xmx2g", "", "two words"};
    const std::vector<std::string> expected{"-server", "-Xmx512m", "-classpath", "CP", "com.tesmond.korvane.pc.Korvane",
                                            "-Xmx2g", "", "two words"};
    EXPECT_EQ(buildArgumentList("CP", forwarded), expected);
    EXPECT_EQ(buildArgumentList("CP", {}).size(), 5u);
    EXPECT_EQ(buildArgumentList("CP", {}).back(), "com.tesmond.korvane.pc.Korvane");
}

}  // namespace
}  // namespace korvane
