/*
 * Checks three pure steps of listing a folder by a pattern path. splitPatternPath cuts the path
 * into a folder and a final pattern, matchPattern tests one entry name against that pattern, and
 * selectEntries keeps the matching names as full paths in byte order. Each step is driven by a
 * GoogleTest table whose rows carry a name, used as the test's suffix and in failure output.
 * matchPattern has three answers: true, false, or no value for a malformed pattern, which
 * selectEntries turns into an empty list. One test also bounds the matcher's cost on long names
 * with many stars.
 */
#include "listing.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace korvane {
namespace {

// ---- Splitting the pattern path -------------------------------------------

struct SplitCase {
    const char* name;
    std::string patternPath;
    // The expected parts, compared as exact text. The folder keeps its separator only when it is a
    // volume root, and the pattern is what follows the cut.
    std::string folder;
    std::string pattern;
};

// Lets GoogleTest print a failing row by its name.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitPatternPathTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPatternPathTest, DividesAtTheLastSeparatorAfterTheVolume) {
    const PatternPath split = splitPatternPath(GetParam().patternPath);
    EXPECT_EQ(split.folder, GetParam().folder);
    EXPECT_EQ(split.pattern, GetParam().pattern);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitPatternPathTest,
    ::testing::Values(
        SplitCase{"JarFolder", R"(D:\App\lib\*.jar)", R"(D:\App\lib)", "*.jar"},
        SplitCase{"BracketsInFolderAreLiteral", R"(D:\Apps [x64]\App\lib\*.jar)", R"(D:\Apps [x64]\App\lib)", "*.jar"},
        SplitCase{"WildcardsInFolderAreLiteral", R"(D:\a*\b?\[c]\*.jar)", R"(D:\a*\b?\[c])", "*.jar"},
        SplitCase{"ForwardSlash", "D:/App/lib/*.jar", "D:/App/lib", "*.jar"},
        SplitCase{"DriveRootKeepsItsSeparator", R"(D:\*.jar)", R"(D:\)", "*.jar"},
        SplitCase{"RootKeepsItsSeparator", R"(\*.jar)", R"(\)", "*.jar"},
        SplitCase{"ShareRootKeepsItsSeparator", R"(\\server\share\*.jar)", R"(\\server\share\)", "*.jar"},
        SplitCase{"FolderOnShare", R"(\\server\share\App\lib\*.jar)", R"(\\server\share\App\lib)", "*.jar"},
        SplitCase{"ExtendedLengthDrive", R"(\\?\D:\App\lib\*.jar)", R"(\\?\D:\App\lib)", "*.jar"},
        SplitCase{"ExtendedLengthDriveRoot", R"(\\?\D:\*.jar)", R"(\\?\D:\)", "*.jar"},
        SplitCase{"DriveWithoutRoot", "D:*.jar", "D:.", "*.jar"},
        SplitCase{"NoFolder", "*.jar", ".", "*.jar"},
        SplitCase{"RelativeFolder", R"(lib\*.jar)", "lib", "*.jar"},
        SplitCase{"BareShare", R"(\\server\share)", R"(\\server\share)", ""},
        SplitCase{"TrailingSeparator", R"(D:\App\lib\)", R"(D:\App\lib)", ""},
        SplitCase{"DoubledSeparatorKeepsTheFirst", R"(D:\App\lib\\*.jar)", R"(D:\App\lib\)", "*.jar"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// ---- The pattern language -------------------------------------------------

enum class Outcome { Match, NoMatch, Malformed };

struct MatchCase {
    const char* name;
    std::string pattern;
    std::string entry;
    Outcome outcome;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class MatchPatternTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchPatternTest, GivesTheExpectedOutcome) {
    // true or false means the pattern was well formed; no value means it was malformed, whatever
    // the name.
    const std::optional<bool> result = matchPattern(GetParam().pattern, GetParam().entry);
    // Maps each Outcome to the exact optional the matcher must return; comparing with nullopt
    // checks that no value came back.
    switch (GetParam().outcome) {
        case Outcome::Match:
            EXPECT_EQ(result, std::optional<bool>(true));
            break;
        case Outcome::NoMatch:
            EXPECT_EQ(result, std::optional<bool>(false));
            break;
        case Outcome::Malformed:
            EXPECT_EQ(result, std::nullopt);
            break;
    }
}

// Short names keep each table row on one line.
constexpr Outcome Y = Outcome::Match;
constexpr Outcome N = Outcome::NoMatch;
constexpr Outcome Bad = Outcome::Malformed;

// A star takes any run of characters, empty included. Every other character compares byte for
// byte, letter case kept. Adjacent stars act as one. BacktrackTwo matches only when the star takes
// just the first a of aaab. OverlapNeeded fails because a*a needs two a's and the name has one.
INSTANTIATE_TEST_SUITE_P(
    Star, MatchPatternTest,
    ::testing::Values(
        MatchCase{"JarFile", "*.jar", "app.jar", Y},
        MatchCase{"EmptyRun", "*.jar", ".jar", Y},
        MatchCase{"DotDotJar", "*.jar", "..jar", Y},
        MatchCase{"JarJar", "*.jar", "a.jar.jar", Y},
        MatchCase{"UpperCase", "*.jar", "X.JAR", N},
        MatchCase{"MixedCase", "*.jar", "x.Jar", N},
        MatchCase{"Suffix", "*.jar", "app.jar.bak", N},
        MatchCase{"LongerExtension", "*.jar", "app.jarx", N},
        MatchCase{"NoDot", "*.jar", "jar", N},
        MatchCase{"MultiByteInRun", "*.jar", "é.jar", Y},
        MatchCase{"StarAloneEmpty", "*", "", Y},
        MatchCase{"StarAlone", "*", "any name", Y},
        MatchCase{"EmptyPatternEmptyName", "", "", Y},
        MatchCase{"EmptyPattern", "", "a", N},
        MatchCase{"EmptyName", "a", "", N},
        MatchCase{"NameLonger", "ab", "abc", N},
        MatchCase{"PatternLonger", "abc", "ab", N},
        MatchCase{"RepeatedStars", "**a**", "xa", Y},
        MatchCase{"StarsInOrder", "a*b*c", "aXbYc", Y},
        MatchCase{"StarsOutOfOrder", "a*b*c", "acb", N},
        MatchCase{"BacktrackOne", "*ab", "aab", Y},
        MatchCase{"BacktrackTwo", "*aab", "aaab", Y},
        MatchCase{"BacktrackThroughLaterStar", "*a*b", "aaaxb", Y},
        MatchCase{"OverlapNeeded", "a*a", "a", N},
        MatchCase{"ManyStarsFail", "*a*a*a*a*b", "aaaaaaaaaaaaa", N},
        MatchCase{"ManyStarsMatch", "*a*a*a*a*b", "aaaaaaaaaaaab", Y}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// A question mark takes exactly one character: a well-formed UTF-8 sequence of one to four bytes,
// or else a single byte. Bytes that form no valid sequence count as one character each, as the
// TruncatedSequenceIsLoneBytes and EncodedSurrogateIsLoneBytes rows show. *? still needs at least
// one character.
INSTANTIATE_TEST_SUITE_P(
    Question, MatchPatternTest,
    ::testing::Values(
        MatchCase{"OneAscii", "?.jar", "a.jar", Y},
        MatchCase{"NotNone", "?.jar", ".jar", N},
        MatchCase{"NotTwo", "?.jar", "ab.jar", N},
        MatchCase{"TwoByteCharacter", "?.jar", "é.jar", Y},
        MatchCase{"ThreeByteCharacter", "?.jar", "€.jar", Y},
        MatchCase{"FourByteCharacter", "?.jar", "😀.jar", Y},
        MatchCase{"TwoQuestionsOneCharacter", "??.jar", "é.jar", N},
        MatchCase{"LoneByteIsOneCharacter", "?", "\xFF", Y},
        MatchCase{"LoneLeadByte", "?z", "\xC3z", Y},
        MatchCase{"TruncatedSequenceIsLoneBytes", "??", "\xE2\x82", Y},
        MatchCase{"EncodedSurrogateIsLoneBytes", "???", "\xED\xA0\x80", Y},
        MatchCase{"AfterStarNeedsOne", "*?", "", N},
        MatchCase{"AfterStarTakesWholeCharacter", "*?", "é", Y}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Literals compare character against character. A lone byte in the pattern misses the same byte
// where the name uses it to start a valid sequence, as in LoneByteBeforeStar, and matches where
// the name's byte is lone too. There is no normalisation, so a decomposed é differs. Backslash
// escapes nothing, and ], - and ^ are plain outside a class.
INSTANTIATE_TEST_SUITE_P(
    Literal, MatchPatternTest,
    ::testing::Values(
        MatchCase{"SameMultiByte", "é.jar", "é.jar", Y},
        MatchCase{"DecomposedDiffers", "é.jar", "e\xCC\x81.jar", N},
        MatchCase{"LetterCase", "A", "a", N},
        MatchCase{"LoneByteIsNotALeadByte", "\xC3", "\xC3\xA9", N},
        MatchCase{"LoneByteBeforeStar", "\xC3*", "\xC3\xA9", N},
        MatchCase{"LoneByteMatchesItself", "\xC3?", "\xC3z", Y},
        MatchCase{"CloseBracketOutsideClass", "a]b", "a]b", Y},
        MatchCase{"DashOutsideClass", "a-b", "a-b", Y},
        MatchCase{"CaretOutsideClass", "^a", "^a", Y},
        MatchCase{"BackslashIsNoEscape", "\\*", "\\x", Y},
        MatchCase{"BackslashIsNoEscapeForStar", "\\*", "*", N}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// A class takes one character. ^ negates only when first, and a ] right after the opening bracket
// or the ^ is a member. - is a member when first or last; elsewhere it forms an inclusive range
// compared by code point. For example, []-a] runs from ] (0x5D) to a (0x61), so it takes ^ (0x5E).
// A lone byte may be a member but never equals a code point, so [\xFF] misses ÿ.
INSTANTIATE_TEST_SUITE_P(
    Class, MatchPatternTest,
    ::testing::Values(
        MatchCase{"SetMember", "[abc].jar", "b.jar", Y},
        MatchCase{"SetNonMember", "[abc].jar", "d.jar", N},
        MatchCase{"SetNeedsACharacter", "[abc]", "", N},
        MatchCase{"SetTakesOnlyOne", "[abc]", "ab", N},
        MatchCase{"RangeInside", "[a-z]", "m", Y},
        MatchCase{"RangeLow", "[a-z]", "a", Y},
        MatchCase{"RangeHigh", "[a-z]", "z", Y},
        MatchCase{"RangeAbove", "[a-z]", "{", N},
        MatchCase{"RangeCase", "[a-z]", "M", N},
        MatchCase{"SingleCharacterRange", "[a-a]", "a", Y},
        MatchCase{"SeveralRanges", "[A-Za-z0-9]", "Q", Y},
        MatchCase{"SeveralRangesMiss", "[A-Za-z0-9]", "_", N},
        MatchCase{"Negated", "[^a-z]", "M", Y},
        MatchCase{"NegatedMiss", "[^a-z]", "m", N},
        MatchCase{"NegatedNeedsACharacter", "[^a-z]", "", N},
        MatchCase{"NegatedTakesWholeCharacter", "[^a-z]", "é", Y},
        MatchCase{"NegatedTakesOnlyOne", "[^a-z]", "AB", N},
        MatchCase{"NegatedLoneByte", "[^a]", "\xFF", Y},
        MatchCase{"CaretLaterIsLiteral", "[a^]", "^", Y},
        MatchCase{"CloseFirstIsLiteral", "[]]", "]", Y},
        MatchCase{"CloseFirstThenMore", "[]a]", "a", Y},
        MatchCase{"CloseFirstThenMoreMiss", "[]a]", "b", N},
        MatchCase{"NegatedCloseFirst", "[^]]", "]", N},
        MatchCase{"NegatedCloseFirstOther", "[^]]", "x", Y},
        MatchCase{"CloseStartsRange", "[]-a]", "^", Y},
        MatchCase{"CloseStartsRangeMiss", "[]-a]", "b", N},
        MatchCase{"CloseThenDashLast", "[]-]", "-", Y},
        MatchCase{"DashFirst", "[-a]", "-", Y},
        MatchCase{"DashLast", "[a-]", "-", Y},
        MatchCase{"DashLastNotRange", "[a-]", "b", N},
        MatchCase{"DashAlone", "[-]", "-", Y},
        MatchCase{"NegatedDashFirst", "[^-]", "-", N},
        MatchCase{"NegatedDashFirstOther", "[^-]", "x", Y},
        MatchCase{"DashAfterRangeLast", "[a-c-]", "-", Y},
        MatchCase{"DashFirstThenRange", "[-a-c]", "b", Y},
        MatchCase{"OpenBracketLiteral", "[[]", "[", Y},
        MatchCase{"StarLiteral", "[*]", "*", Y},
        MatchCase{"StarLiteralMiss", "[*]", "x", N},
        MatchCase{"QuestionLiteral", "[?]", "?", Y},
        MatchCase{"QuestionLiteralMiss", "[?]", "x", N},
        MatchCase{"BackslashLiteral", "[\\]", "\\", Y},
        MatchCase{"MultiByteMember", "[é]", "é", Y},
        MatchCase{"MultiByteMemberMiss", "[é]", "e", N},
        MatchCase{"MultiByteRange", "[à-ÿ]", "é", Y},
        MatchCase{"MultiByteRangeMiss", "[à-ÿ]", "a", N},
        MatchCase{"CyrillicRange", "[а-я]", "ж", Y},
        MatchCase{"AstralRange", "[😀-😂]", "😁", Y},
        MatchCase{"AstralRangeMiss", "[😀-😂]", "😃", N},
        MatchCase{"LoneByteMember", "[\xFF]", "\xFF", Y},
        MatchCase{"LoneByteIsNotCodePoint", "[\xFF]", "ÿ", N},
        MatchCase{"ClassThenStar", "[ab]*", "bcd", Y},
        MatchCase{"StarThenClass", "*[0-9]", "lib10", Y},
        MatchCase{"StarThenClassMiss", "*[0-9]", "lib1x", N}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Each malformed pattern is refused also when the name would fail before the
// matcher reaches the bad part.
INSTANTIATE_TEST_SUITE_P(
    Malformed, MatchPatternTest,
    ::testing::Values(
        MatchCase{"OpenBracketAlone", "[", "[", Bad},
        MatchCase{"Unclosed", "[a", "a", Bad},
        MatchCase{"UnclosedNegated", "[^", "x", Bad},
        MatchCase{"Empty", "[]", "]", Bad},
        MatchCase{"EmptyNegated", "[^]", "x", Bad},
        MatchCase{"UnclosedAfterRange", "[a-b", "a", Bad},
        MatchCase{"UnclosedAfterDash", "[a-", "a", Bad},
        MatchCase{"ReversedRange", "[z-a]", "b", Bad},
        MatchCase{"ReversedMultiByteRange", "[é-a]", "b", Bad},
        MatchCase{"DashAfterRange", "[a-c-e]", "b", Bad},
        MatchCase{"DashStartsRange", "[--a]", "-", Bad},
        MatchCase{"DashEndsRange", "[a--]", "a", Bad},
        MatchCase{"LoneByteStartsRange", "[\xFF-z]", "a", Bad},
        MatchCase{"LoneByteEndsRange", "[a-\xFF]", "a", Bad},
        MatchCase{"NameFailsFirst", "x[a", "y", Bad},
        MatchCase{"NameTooShort", "ab[", "a", Bad},
        MatchCase{"AfterMatchingPrefix", "*.jar[", "a.jar", Bad},
        MatchCase{"AfterStar", "a*[b-a]", "zzz", Bad}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// A star that retried every split of the name would not finish these.
TEST(MatchPatternCost, StarsBacktrackOnlyToTheLatestStar) {
    // The run holds no b, so the first and third patterns must fail after their stars have tried
    // the run; the second adds one b at the end.
    const std::string run(20000, 'a');
    EXPECT_EQ(matchPattern("*a*a*a*a*a*a*a*a*b", run), std::optional<bool>(false));
    EXPECT_EQ(matchPattern("*a*a*a*a*a*a*a*a*b", run + "b"), std::optional<bool>(true));
    // Eight question marks and a final b: each ? takes one character, and the missing b still
    // decides the answer.
    EXPECT_EQ(matchPattern("*?*?*?*?*?*?*?*?b", run), std::optional<bool>(false));
}

// ---- Selecting and ordering the entries -----------------------------------

struct SelectCase {
    const char* name;
    std::string patternPath;
    // entries is the folder's listing as the system reports it, in any order; expected is the
    // whole result, in order.
    std::vector<std::string> entries;
    std::vector<std::string> expected;
};

void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }

class SelectEntriesTest : public ::testing::TestWithParam<SelectCase> {};

// The listing's pure road: split the pattern path, then select from the
// folder's entries as the system reports them.
TEST_P(SelectEntriesTest, ListsMatchingEntriesAsFullPathsInByteOrder) {
    // Splits first, so the folder and pattern passed on are the ones the listing itself would
    // pass.
    const PatternPath split = splitPatternPath(GetParam().patternPath);
    EXPECT_EQ(selectEntries(split.folder, GetParam().entries, split.pattern), GetParam().expected);
}

// Names are joined to the folder with a backslash unless the folder already ends with one, and the
// folder D:. gives D:a.jar. Order compares bytes: B.jar before a-b.jar, a-b.jar before a.jar ('-'
// is below '.'), lib10 before lib2, and a shorter prefix first. The names ., .. and the empty name
// are never listed even when they match, while ... and .x are.
INSTANTIATE_TEST_SUITE_P(
    Table, SelectEntriesTest,
    ::testing::Values(
        SelectCase{"ByteOrder",
                   R"(D:\App\lib\*.jar)",
                   {"lib2.jar", "a.jar", "B.jar", "lib10.jar", "é.jar", "a.jar.jar", "a-b.jar"},
                   {R"(D:\App\lib\B.jar)", R"(D:\App\lib\a-b.jar)", R"(D:\App\lib\a.jar)",
                    R"(D:\App\lib\a.jar.jar)", R"(D:\App\lib\lib10.jar)", R"(D:\App\lib\lib2.jar)",
                    R"(D:\App\lib\é.jar)"}},
        // 0x7E, 0x7F, then the lead bytes 0xC3 and 0xE2: a signed comparison
        // would put the last two first.
        SelectCase{"BytesCompareUnsigned",
                   R"(D:\App\lib\*.jar)",
                   {"€.jar", "\x7F.jar", "é.jar", "~.jar", "Z.jar", "0.jar"},
                   {R"(D:\App\lib\0.jar)", R"(D:\App\lib\Z.jar)", R"(D:\App\lib\~.jar)",
                    "D:\\App\\lib\\\x7F.jar", R"(D:\App\lib\é.jar)", R"(D:\App\lib\€.jar)"}},
        SelectCase{"ShorterPrefixFirst",
                   R"(D:\App\lib\*)",
                   {"ab", "a", "abc"},
                   {R"(D:\App\lib\a)", R"(D:\App\lib\ab)", R"(D:\App\lib\abc)"}},
        SelectCase{"CaseAndSuffix",
                   R"(D:\App\lib\*.jar)",
                   {"X.JAR", "x.Jar", "app.jar.bak", "app.jarx", ".jar", "library.jarfile", "..jar", "plugins.jar"},
                   {R"(D:\App\lib\..jar)", R"(D:\App\lib\.jar)", R"(D:\App\lib\plugins.jar)"}},
        SelectCase{"DotEntriesNeverListed",
                   R"(D:\App\lib\*)",
                   {".", "..", "...", ".x", ""},
                   {R"(D:\App\lib\...)", R"(D:\App\lib\.x)"}},
        SelectCase{"DotEntriesNotEvenForDotPatterns", R"(D:\App\lib\.*)", {".", ".."}, {}},
        SelectCase{"NothingMatches", R"(D:\App\lib\*.jar)", {"readme.txt", "jar"}, {}},
        SelectCase{"NoEntries", R"(D:\App\lib\*.jar)", {}, {}},
        SelectCase{"BracketsInFolder",
                   R"(D:\Apps [x64]\App\lib\*.jar)",
                   {"app.jar", "x.txt"},
                   {R"(D:\Apps [x64]\App\lib\app.jar)"}},
        SelectCase{"DriveRoot", R"(D:\*.jar)", {"a.jar"}, {R"(D:\a.jar)"}},
        SelectCase{"ShareRoot", R"(\\server\share\*.jar)", {"a.jar"}, {R"(\\server\share\a.jar)"}},
        SelectCase{"Share", R"(\\server\share\App\lib\*.jar)", {"a.jar"}, {R"(\\server\share\App\lib\a.jar)"}},
        SelectCase{"DriveCurrentFolder", "D:*.jar", {"a.jar"}, {"D:a.jar"}},
        SelectCase{"ClassPattern",
                   R"(D:\App\lib\lib[0-9]*.jar)",
                   {"lib2.jar", "libx.jar", "lib10.jar", "lib.jar"},
                   {R"(D:\App\lib\lib10.jar)", R"(D:\App\lib\lib2.jar)"}},
        SelectCase{"MalformedPatternListsNothing", R"(D:\App\lib\[*.jar)", {"[a.jar", "a.jar"}, {}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace korvane
