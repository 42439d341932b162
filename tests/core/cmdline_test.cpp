/*
 * Checks the launcher core's command-line encoding against exact expected strings. encodeArgument
 * is tested row by row and then over random elements against a length bound. buildCommandLine is
 * tested alone and also fed by joinClassPath and buildArgumentList, so a whole Java command line
 * is compared at once. argumentFromUnits is tested for its cut at kMaxArgumentUnits and for how
 * lone surrogates and a pair split by the cut come out in UTF-8.
 */
#include "cmdline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "road.hpp"

namespace korvane {
namespace {

// One row of the encoding table: the name also becomes the test's name, element is the raw
// argument and encoded is the exact form expected.
struct EncodeCase {
    const char* name;
    std::string element;
    std::string encoded;
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class EncodeArgumentTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeArgumentTest, GivesTheExactEncodedForm) {
    EXPECT_EQ(encodeArgument(GetParam().element), GetParam().encoded);
}

// Quotes wrap an element only when it is empty or holds a space or tab; a line feed or a no-break
// space leaves it bare. Backslashes stay single unless a quote follows them or they end a wrapped
// element: a, two backslashes, quote, b becomes a, five backslashes, quote, b, which is the two
// doubled plus one for the quote.
INSTANTIATE_TEST_SUITE_P(
    Table, EncodeArgumentTest,
    ::testing::Values(
        EncodeCase{"Option", R"(-server)", R"(-server)"},
        EncodeCase{"PathWithoutSpace", R"(D:\Apps\jre\bin\javaw.exe)", R"(D:\Apps\jre\bin\javaw.exe)"},
        EncodeCase{"PathWithSpaces", R"(D:\Program Files\Demo App\jre\bin\javaw.exe)",
                   R"("D:\Program Files\Demo App\jre\bin\javaw.exe")"},
        EncodeCase{"WrappedTrailingBackslash", R"(D:\Data Files\)", R"("D:\Data Files\\")"},
        EncodeCase{"WrappedTrailingBackslashPair", R"(D:\Data Files\\)", R"("D:\Data Files\\\\")"},
        EncodeCase{"UnwrappedTrailingBackslash", R"(D:\Data\)", R"(D:\Data\)"},
        EncodeCase{"OnlyBackslashes", R"(\\)", R"(\\)"},
        EncodeCase{"QuoteInside", R"(a"b)", R"(a\"b)"},
        EncodeCase{"QuoteAlone", R"(")", R"(\")"},
        EncodeCase{"BackslashesBeforeQuote", R"(a\\"b)", R"(a\\\\\"b)"},
        EncodeCase{"WrappedBackslashesBeforeQuote", R"(say \\"hi)", R"("say \\\\\"hi")"},
        EncodeCase{"WrappedQuotes", R"(say "hi")", R"("say \"hi\"")"},
        EncodeCase{"QuotedPhrase", R"("a b")", R"("\"a b\"")"},
        EncodeCase{"WrappedBackslashThenQuoteAtEnd", R"(x y\")", R"("x y\\\"")"},
        EncodeCase{"Empty", "", R"("")"},
        EncodeCase{"SingleSpace", " ", R"(" ")"},
        EncodeCase{"Tab", "a\tb", "\"a\tb\""},
        EncodeCase{"LineFeed", "a\nb", "a\nb"},
        EncodeCase{"NoBreakSpace", "a\u00A0b", "a\u00A0b"}),
    [](const ::testing::TestParamInfo<EncodeCase>& caseInfo) { return std::string(caseInfo.param.name); });

// One whole command line: the runtime path is the first element, jars are joined into the class
// path, forwarded are the user's arguments, and commandLine is the exact expected text.
struct CommandLineCase {
    const char* name;
    std::string javaRuntime;
    std::vector<std::string> jars;
    std::vector<std::string> forwarded;
    std::string commandLine;
};

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class BuildCommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(BuildCommandLineTest, GivesTheExactJavaCommandLine) {
    const auto& c = GetParam();
    std::vector<std::string> elements{c.javaRuntime};
    // The runtime is not part of the argument list, so it is put in front by hand before the
    // elements are encoded and joined.
    const auto arguments = buildArgumentList(joinClassPath(c.jars), c.forwarded);
    elements.insert(elements.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(buildCommandLine(elements), c.commandLine);
}

// Between the runtime and the forwarded arguments come -server, -Xmx512m, -classpath, the jars
// joined with semicolons and the main class. Each element is encoded on its own and elements are
// joined by single spaces, so an empty forwarded argument still shows as a pair of quotes.
INSTANTIATE_TEST_SUITE_P(
    Examples, BuildCommandLineTest,
    ::testing::Values(
        CommandLineCase{"InstallationWithSpaces",
                        R"(D:\Program Files\Demo App\jre\bin\javaw.exe)",
                        {R"(D:\Program Files\Demo App\lib\a.jar)", R"(D:\Program Files\Demo App\lib\b.jar)"},
                        {"report.txt", R"(D:\Data Files\)", R"(say "hi")", ""},
                        R"("D:\Program Files\Demo App\jre\bin\javaw.exe" -server -Xmx512m -classpath )"
                        R"("D:\Program Files\Demo App\lib\a.jar;D:\Program Files\Demo App\lib\b.jar" )"
                        R"(com.tesmond.korvane.pc.Korvane report.txt "D:\Data Files\\" "say \"hi\"" "")"},
        CommandLineCase{"OneJarNoArguments",
                        R"(D:\App\jre\bin\javaw.exe)",
                        {R"(D:\App\lib\x.jar)"},
                        {},
                        R"(D:\App\jre\bin\javaw.exe -server -Xmx512m -classpath D:\App\lib\x.jar )"
                        R"(com.tesmond.korvane.pc.Korvane)"},
        CommandLineCase{"TwoEmptyArguments",
                        R"(D:\App\jre\bin\javaw.exe)",
                        {R"(D:\App\lib\x.jar)"},
                        {"", ""},
                        R"(D:\App\jre\bin\javaw.exe -server -Xmx512m -classpath D:\App\lib\x.jar )"
                        R"(com.tesmond.korvane.pc.Korvane "" "")"}),
    [](const ::testing::TestParamInfo<CommandLineCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST(BuildCommandLine, NoElementsGiveAnEmptyLine) { EXPECT_EQ(buildCommandLine({}), ""); }

// An empty element becomes a pair of quotes, so the receiving side still sees an argument at that
// place.
TEST(BuildCommandLine, EmptyElementsKeepTheirPlaces) {
    EXPECT_EQ(buildCommandLine({""}), R"("")");
    EXPECT_EQ(buildCommandLine({"", "", "a"}), R"("" "" a)");
}

// Over many random elements built from the characters the encoding acts on
// and some it must leave alone: the form is never empty, it is wrapped exactly
// when the element holds a space or a tab, and its length stays within the
// element's length plus one per double quote, one per backslash and two for
// the wrapping quotes.
TEST(EncodeArgument, StaysWithinItsLengthBound) {
    // A fixed seed keeps the run repeatable; it is printed with each failure so the failing
    // element can be rebuilt.
    const std::uint32_t seed = 20240607;
    std::mt19937 random(seed);
    // The pieces hold the characters that change the form, a run of three backslashes, a line feed
    // that must not wrap, and two-byte and four-byte UTF-8 characters that must pass unchanged.
    const std::vector<std::string> pieces{"a", " ", "\t", "\"", "\\", "\\\\\\", "\n", "\u00E9", "\U0001F600"};
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    // Zero pieces is allowed, so empty elements are drawn too.
    std::uniform_int_distribution<int> length(0, 24);
    for (int round = 0; round < 20000; ++round) {
        std::string element;
        for (int n = length(random); n > 0; --n) element += pieces[pick(random)];
        const std::string encoded = encodeArgument(element);
        const bool wraps = element.empty() || element.find_first_of(" \t") != std::string::npos;
        const auto quotes = static_cast<std::size_t>(std::count(element.begin(), element.end(), '"'));
        const auto backslashes = static_cast<std::size_t>(std::count(element.begin(), element.end(), '\\'));
        // Worked bound: the element a, space, quote has size 3, one quote and no backslash, and it
        // wraps, giving 6; the form with its outer quotes and the escaped quote reaches exactly 6.
        const std::size_t bound = element.size() + quotes + backslashes + (wraps ? 2 : 0);
        ASSERT_FALSE(encoded.empty()) << "seed " << seed << " element [" << element << "]";
        ASSERT_LE(encoded.size(), bound) << "seed " << seed << " element [" << element << "]";
        // The size >= 2 check keeps a one-character form made of a single quote from counting as
        // wrapped.
        ASSERT_EQ(encoded.front() == '"' && encoded.back() == '"' && encoded.size() >= 2, wraps)
            << "seed " << seed << " element [" << element << "]";
    }
}

struct UnitsCase {
    const char* name;
    std::u16string units;
    std::string expected;
};

void PrintTo(const UnitsCase& c, std::ostream* os) { *os << c.name; }

class ArgumentFromUnitsTest : public ::testing::TestWithParam<UnitsCase> {};

TEST_P(ArgumentFromUnitsTest, CutsAndConverts) {
    EXPECT_EQ(argumentFromUnits(GetParam().units), GetParam().expected);
}

// The UTF-8 bytes expected wherever a unit cannot form a character.
const std::string kReplacement = "\xEF\xBF\xBD";

// Input longer than kMaxArgumentUnits keeps only its first kMaxArgumentUnits units. With N for
// that limit, N-1 letters, a surrogate pair and b make N+2 units. The cut keeps the pair's high
// half alone, which becomes the replacement bytes, whereas N-2 letters let the pair end at the
// limit and stay whole. A high unit followed by another high is unpaired, even when a low follows
// the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentFromUnitsTest,
    ::testing::Values(
        UnitsCase{"Empty", u"", ""},
        UnitsCase{"ExactlyTheLimitStaysWhole", std::u16string(kMaxArgumentUnits - 1, u'a') + u"z",
                  std::string(kMaxArgumentUnits - 1, 'a') + "z"},
        UnitsCase{"OneOverTheLimitLosesItsLastUnit", std::u16string(kMaxArgumentUnits, u'a') + u"z",
                  std::string(kMaxArgumentUnits, 'a')},
        UnitsCase{"FarOverTheLimit", std::u16string(3 * kMaxArgumentUnits, u'a'),
                  std::string(kMaxArgumentUnits, 'a')},
        UnitsCase{"CutThroughAPairEndsInReplacement",
                  std::u16string(kMaxArgumentUnits - 1, u'a') + u"\U0001F600" + u"b",
                  std::string(kMaxArgumentUnits - 1, 'a') + kReplacement},
        UnitsCase{"PairEndingAtTheLimitStaysWhole",
                  std::u16string(kMaxArgumentUnits - 2, u'a') + u"\U0001F600" + u"b",
                  std::string(kMaxArgumentUnits - 2, 'a') + "\U0001F600"},
        UnitsCase{"PairAndOtherCharacters", u"x\u00E9\u20AC\U0001F600y", "x\u00E9\u20AC\U0001F600y"},
        UnitsCase{"UnpairedHighInside", std::u16string{u'a', char16_t(0xD800), u'b'}, "a" + kReplacement + "b"},
        UnitsCase{"UnpairedLowInside", std::u16string{u'a', char16_t(0xDC00), u'b'}, "a" + kReplacement + "b"},
        UnitsCase{"HighAtTheEnd", std::u16string{u'a', char16_t(0xDBFF)}, "a" + kReplacement},
        UnitsCase{"LowAtTheStart", std::u16string{char16_t(0xDFFF), u'a'}, kReplacement + "a"},
        UnitsCase{"LowBeforeHigh", std::u16string{char16_t(0xDC00), char16_t(0xD800)}, kReplacement + kReplacement},
        UnitsCase{"TwoHighsThenLow", std::u16string{char16_t(0xD800), char16_t(0xD83D), char16_t(0xDE00)},
                  kReplacement + "\U0001F600"}),
    [](const ::testing::TestParamInfo<UnitsCase>& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace korvane
