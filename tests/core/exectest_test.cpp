/*
 * Tests the core's executable check and the text helpers it rests on. The Unicode tables are
 * checked at range edges and by a full count, the extension list is built from the value given as
 * pathext, and quoteText is checked row by row. testExecutable and checkEntry run against
 * FakeFileSystem. Its recorded queries show which candidate paths were tried and in what order,
 * and its setups make each kind of failure produce its exact report text.
 */
#include "exectest.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "reparse.hpp"
#include "text.hpp"
#include "unicode_tables.hpp"

namespace korvane {
namespace {

// The fake answers kErrorFileNotFound for every path it does not hold, which is why many expected
// causes end in message #2.
constexpr std::uint32_t kErrorFileNotFound = 2;
constexpr std::uint32_t kErrorAccessDenied = 5;

// Passed where testExecutable and checkEntry take a message function, so each system text in a
// cause is just "message #" and the code, independent of the system's wording.
std::string fakeMessage(std::uint32_t code) { return "message #" + std::to_string(code); }

// Builds one character's UTF-8 through appendUtf8, letting cases name characters by code point.
std::string utf8(char32_t codePoint) {
    std::string out;
    appendUtf8(out, codePoint);
    return out;
}

// A file system of named entries; everything else is missing. Records every
// attribute query so that the candidates and their order can be checked.
class FakeFileSystem final : public FileSystemView {
public:
    // A queryable entry with plain attribute bits and no link flag; the tests expect it to pass as
    // a file.
    void addFile(const std::string& path) { entries_[path] = {true, 0, 0x20, false}; }
    // Marked with kAttributeDirectory, so candidate checks skip it, and a check of the path alone
    // reports permission denied.
    void addFolder(const std::string& path) { entries_[path] = {true, 0, kAttributeDirectory, false}; }
    // The entry answers with the reparse-point attributes, and its target is kept apart for
    // readLink. The target is a separate path that stays missing unless it is added too.
    void addLink(const std::string& path, const std::string& target) {
        entries_[path] = {true, 0, kAttributeReparsePoint, true};
        links_[path] = {true, 0, target};
    }
    // A link whose target cannot be read; an error of 0 makes the cause end in invalid argument
    // instead of a message.
    void addUnreadableLink(const std::string& path, std::uint32_t error) {
        entries_[path] = {true, 0, kAttributeReparsePoint, true};
        links_[path] = {false, error, {}};
    }
    // The attribute query itself fails with the given code.
    void addUnqueryable(const std::string& path, std::uint32_t error) { entries_[path] = {false, error, 0, false}; }

    // Every path is recorded before the lookup, so queried also holds paths that turn out missing,
    // in call order.
    EntryAttributes attributes(const std::string& path) override {
        queried.push_back(path);
        const auto entry = entries_.find(path);
        if (entry == entries_.end()) return {false, kErrorFileNotFound, 0, false};
        return entry->second;
    }

    // Reading a link is not recorded in queried; a path without a stored target answers
    // kErrorNotAReparsePoint.
    LinkTarget readLink(const std::string& path) override {
        const auto link = links_.find(path);
        if (link == links_.end()) return {false, kErrorNotAReparsePoint, {}};
        return link->second;
    }

    // Left public so a test can compare the whole list of queries with its expectation.
    std::vector<std::string> queried;

private:
    // Keyed by the exact string, so a path that differs only in letter case or separators counts
    // as missing here.
    std::map<std::string, EntryAttributes> entries_;
    std::map<std::string, LinkTarget> links_;
};

// The runtime path most cases check; it ends in an extension, so with the default list the path
// itself is the first candidate.
const std::string kJava = R"(C:\Demo\jre\bin\javaw.exe)";
// What readExtensionList gives for an unset or empty value, and so the order in which candidates
// are tried by default.
const std::vector<std::string> kDefaultList = {".com", ".exe", ".bat", ".cmd"};

// ---------------------------------------------------------------------------
// The printable set and the lower-case mapping of Unicode 8.0.0.

TEST(UnicodeTablesTest, PrintableSetHasTheSizeOfUnicode8) {
    std::uint32_t count = 0;
    // char32_t can hold 0x110000, so the loop ends after the highest code point. The count covers
    // every code point, so adding or dropping any one entry of the printable set changes it.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) count += isPrintable(c) ? 1 : 0;
    EXPECT_EQ(count, 120504u);
}

struct PrintableCase {
    char32_t codePoint;
    bool printable;
};

// This suite has no name generator, so this printer is what shows the code point of a failing row.
void PrintTo(const PrintableCase& c, std::ostream* os) {
    *os << "U+" << std::hex << static_cast<std::uint32_t>(c.codePoint);
}

class PrintableTest : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableTest, FollowsTheGeneralCategory) {
    EXPECT_EQ(isPrintable(GetParam().codePoint), GetParam().printable)
        << "U+" << std::hex << static_cast<std::uint32_t>(GetParam().codePoint);
}

// Rows sit on both sides of range edges. Spaces other than U+0020, format and separator
// characters, surrogates, private use, noncharacters and values past U+10FFFF all count as not
// printable.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, PrintableTest,
    ::testing::Values(
        PrintableCase{0x0000, false}, PrintableCase{0x001F, false}, PrintableCase{0x0020, true},
        PrintableCase{0x007E, true}, PrintableCase{0x007F, false}, PrintableCase{0x009F, false},
        PrintableCase{0x00A0, false},  // no-break space
        PrintableCase{0x00A1, true}, PrintableCase{0x00AC, true},
        PrintableCase{0x00AD, false},  // soft hyphen, a format character
        PrintableCase{0x00AE, true}, PrintableCase{0x0378, false},  // unassigned
        PrintableCase{0x061C, false}, PrintableCase{0x08B4, true},  // added in 8.0.0
        PrintableCase{0x08B6, false},                               // added after 8.0.0
        PrintableCase{0x180E, false}, PrintableCase{0x2000, false}, PrintableCase{0x200A, false},
        PrintableCase{0x200B, false}, PrintableCase{0x200C, false}, PrintableCase{0x200D, false},
        PrintableCase{0x200E, false}, PrintableCase{0x200F, false}, PrintableCase{0x2010, true},
        PrintableCase{0x2028, false}, PrintableCase{0x2029, false}, PrintableCase{0x2066, false},
        PrintableCase{0x20BE, true},   // lari sign, 8.0.0
        PrintableCase{0x20BF, false},  // bitcoin sign, later
        PrintableCase{0x3000, false}, PrintableCase{0x3001, true}, PrintableCase{0xD800, false},
        PrintableCase{0xDFFF, false}, PrintableCase{0xE000, false}, PrintableCase{0xF8FF, false},
        PrintableCase{0xF900, true}, PrintableCase{0xFEFF, false}, PrintableCase{0xFFFD, true},
        PrintableCase{0xFFFE, false}, PrintableCase{0xFFFF, false}, PrintableCase{0x1F600, true},
        PrintableCase{0x1F918, true},   // 8.0.0
        PrintableCase{0x1F919, false},  // later
        PrintableCase{0x1F923, false},  // later
        PrintableCase{0x2B820, true}, PrintableCase{0x2CEA1, true}, PrintableCase{0x2CEA2, false},
        PrintableCase{0x2FA1D, true}, PrintableCase{0x2FA1E, false}, PrintableCase{0xE0001, false},
        PrintableCase{0xE0100, true}, PrintableCase{0xE01EF, true}, PrintableCase{0xE01F0, false},
        PrintableCase{0xF0000, false}, PrintableCase{0x10FFFF, false}, PrintableCase{0x110000, false},
        PrintableCase{0xFFFFFFFF, false}));

struct LowerCase {
    char32_t from;
    char32_t to;
};

void PrintTo(const LowerCase& c, std::ostream* os) {
    *os << "U+" << std::hex << static_cast<std::uint32_t>(c.from);
}

class LowerSimpleTest : public ::testing::TestWithParam<LowerCase> {};

TEST_P(LowerSimpleTest, MapsOneCodePoint) {
    // Both sides are cast to uint32_t so that a mismatch prints as plain numbers.
    EXPECT_EQ(static_cast<std::uint32_t>(toLowerSimple(GetParam().from)), static_cast<std::uint32_t>(GetParam().to))
        << "U+" << std::hex << static_cast<std::uint32_t>(GetParam().from);
}

// Each code point maps to a single code point. One that has no lower-case form in these tables, is
// already lower case, or is not a capital maps to itself.
INSTANTIATE_TEST_SUITE_P(
    Mapping, LowerSimpleTest,
    ::testing::Values(
        LowerCase{U'@', U'@'}, LowerCase{U'A', U'a'}, LowerCase{U'Z', U'z'}, LowerCase{U'[', U'['},
        LowerCase{U'a', U'a'}, LowerCase{0x00C0, 0x00E0}, LowerCase{0x00D7, 0x00D7},
        LowerCase{0x00DE, 0x00FE}, LowerCase{0x00DF, 0x00DF},
        // Every second code point from U+0100.
        LowerCase{0x0100, 0x0101}, LowerCase{0x0101, 0x0101}, LowerCase{0x012E, 0x012F},
        LowerCase{0x0130, 0x0069},  // simple mapping: no combining dot
        LowerCase{0x0178, 0x00FF}, LowerCase{0x01C4, 0x01C6}, LowerCase{0x01C5, 0x01C6},
        LowerCase{0x03A3, 0x03C3},  // never the final sigma
        LowerCase{0x03F4, 0x03B8}, LowerCase{0x10A0, 0x2D00}, LowerCase{0x13A0, 0xAB70},
        LowerCase{0x13F5, 0x13FD}, LowerCase{0x1E9E, 0x00DF}, LowerCase{0x1F88, 0x1F80},
        LowerCase{0x1FBC, 0x1FB3}, LowerCase{0x2126, 0x03C9}, LowerCase{0x212A, 0x006B},
        LowerCase{0x212B, 0x00E5}, LowerCase{0x2160, 0x2170}, LowerCase{0x24B6, 0x24D0},
        LowerCase{0xA7AD, 0x026C}, LowerCase{0xA7B3, 0xAB53}, LowerCase{0x10400, 0x10428},
        LowerCase{0x10C80, 0x10CC0}, LowerCase{0x118A0, 0x118C0},
        // Capitals assigned after 8.0.0 keep their case.
        LowerCase{0x1C90, 0x1C90}, LowerCase{0x1E900, 0x1E900}, LowerCase{0x10FFFF, 0x10FFFF}));

// The text form lowers character by character, so a four-byte character is lowered like any other,
// while bytes that do not decode are copied unchanged. The literals are split after each hex
// escape so that the next letter is not read as another hex digit.
TEST(LowerSimpleTextTest, LowersEveryCharacterAndKeepsInvalidBytes) {
    EXPECT_EQ(toLowerSimple(".EXE"), ".exe");
    EXPECT_EQ(toLowerSimple("\xC3\x84" "B\xC3\x96"), "\xC3\xA4" "b\xC3\xB6");  // ÄBÖ
    EXPECT_EQ(toLowerSimple(utf8(0x10400) + "X"), utf8(0x10428) + "x");
    EXPECT_EQ(toLowerSimple("A\xFF" "B\xC3"), "a\xFF" "b\xC3");
}

// ---------------------------------------------------------------------------
// The extension list and the extension test.

struct ExtensionListCase {
    const char* name;
    // nullopt stands for an unset value, which is handled like an empty string.
    std::optional<std::string> pathext;
    std::vector<std::string> list;
};

void PrintTo(const ExtensionListCase& c, std::ostream* os) { *os << c.name; }

class ExtensionListTest : public ::testing::TestWithParam<ExtensionListCase> {};

TEST_P(ExtensionListTest, BuildsTheList) { EXPECT_EQ(readExtensionList(GetParam().pathext), GetParam().list); }

// Unset or empty gives the default list, but a value holding only separators gives an empty list.
// Entries are split at semicolons and empty ones are dropped. Each is lowered by the simple
// mapping and given a leading dot when it lacks one. Spaces, repeats and order are kept, so ".EXE;
// .COM" gives .exe and ". .com".
INSTANTIATE_TEST_SUITE_P(
    Table, ExtensionListTest,
    ::testing::Values(
        ExtensionListCase{"Unset", std::nullopt, kDefaultList}, ExtensionListCase{"Empty", "", kDefaultList},
        ExtensionListCase{"NoDot", "EXE", {".exe"}},
        ExtensionListCase{"SpacesKept", ".EXE; .COM", {".exe", ". .com"}},
        ExtensionListCase{"OneSeparator", ";", {}}, ExtensionListCase{"TwoSeparators", ";;", {}},
        ExtensionListCase{"EmptyEntriesDropped", ";.exe;", {".exe"}},
        ExtensionListCase{"RepeatsKept", ".exe;.EXE;.Exe", {".exe", ".exe", ".exe"}},
        ExtensionListCase{"OrderKept", ".CMD;.BAT", {".cmd", ".bat"}},
        ExtensionListCase{"MixedDots", "com;.exe;bat", {".com", ".exe", ".bat"}},
        ExtensionListCase{"NonAsciiUpperCase", ".\xC3\x84" "BC", {".\xC3\xA4" "bc"}},  // .ÄBC
        ExtensionListCase{"SimpleMappingOnly", "\xC4\xB0;\xCE\xA3\xCE\xA3",            // İ;ΣΣ
                          {".i", ".\xCF\x83\xCF\x83"}},
        ExtensionListCase{"DotAlone", ".", {"."}}, ExtensionListCase{"SpaceAlone", " ", {". "}}),
    [](const ::testing::TestParamInfo<ExtensionListCase>& caseInfo) { return std::string(caseInfo.param.name); });

struct HasExtensionCase {
    const char* path;
    bool hasExtension;
};

void PrintTo(const HasExtensionCase& c, std::ostream* os) { *os << c.path; }

class HasExtensionTest : public ::testing::TestWithParam<HasExtensionCase> {};

TEST_P(HasExtensionTest, LooksAfterTheLastDot) {
    EXPECT_EQ(hasExtension(GetParam().path), GetParam().hasExtension) << GetParam().path;
}

// A dot counts only when no slash, backslash or colon comes after it. A dot at the end or at the
// start of the last name still counts, so "javaw." and ".profile" have extensions while "a.b:c"
// has none.
INSTANTIATE_TEST_SUITE_P(Table, HasExtensionTest,
                         ::testing::Values(HasExtensionCase{R"(C:\Demo\jre\bin\javaw.exe)", true},
                                           HasExtensionCase{R"(C:\Demo.d\bin\javaw)", false},
                                           HasExtensionCase{"javaw.", true}, HasExtensionCase{"javaw", false},
                                           HasExtensionCase{"", false}, HasExtensionCase{".profile", true},
                                           HasExtensionCase{"dir/.x", true}, HasExtensionCase{"a.b/c", false},
                                           HasExtensionCase{"a.b:c", false}, HasExtensionCase{R"(a.b\c)", false},
                                           HasExtensionCase{R"(C:\a.b\c.d)", true}, HasExtensionCase{"C:.", true}));

// ---------------------------------------------------------------------------
// The quoted form.

struct QuoteCase {
    const char* name;
    std::string text;
    std::string quoted;
};

void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.name; }

class QuoteTextTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteTextTest, WritesEachCharacterByItsRow) { EXPECT_EQ(quoteText(GetParam().text), GetParam().quoted); }

INSTANTIATE_TEST_SUITE_P(
    EscapeTable, QuoteTextTest,
    ::testing::Values(
        QuoteCase{"Empty", "", R"("")"}, QuoteCase{"DoubleQuote", "\"", R"("\"")"},
        QuoteCase{"Backslash", "\\", R"("\\")"}, QuoteCase{"Space", " ", R"(" ")"},
        QuoteCase{"Ascii", "aZ09~!", R"("aZ09~!")"}, QuoteCase{"Bell", "\a", R"("\a")"},
        QuoteCase{"Backspace", "\b", R"("\b")"}, QuoteCase{"Tab", "\t", R"("\t")"},
        QuoteCase{"LineFeed", "\n", R"("\n")"}, QuoteCase{"VerticalTab", "\v", R"("\v")"},
        QuoteCase{"FormFeed", "\f", R"("\f")"}, QuoteCase{"CarriageReturn", "\r", R"("\r")"},
        QuoteCase{"Nul", std::string(1, '\0'), R"("\x00")"}, QuoteCase{"Escape", "\x1B", R"("\x1b")"},
        QuoteCase{"UnitSeparator", "\x1F", R"("\x1f")"}, QuoteCase{"Delete", "\x7F", R"("\u007f")"},
        QuoteCase{"NextLine", utf8(0x85), R"("\u0085")"}, QuoteCase{"NoBreakSpace", utf8(0xA0), R"("\u00a0")"},
        QuoteCase{"SoftHyphen", utf8(0xAD), R"("\u00ad")"},
        QuoteCase{"ZeroWidthSpace", utf8(0x200B), R"("\u200b")"},
        QuoteCase{"RightToLeftMark", utf8(0x200F), R"("\u200f")"},
        QuoteCase{"LineSeparator", utf8(0x2028), R"("\u2028")"},
        QuoteCase{"ParagraphSeparator", utf8(0x2029), R"("\u2029")"},
        QuoteCase{"IdeographicSpace", utf8(0x3000), R"("\u3000")"},
        QuoteCase{"PrivateUse", utf8(0xE000), R"("\ue000")"},
        QuoteCase{"ByteOrderMark", utf8(0xFEFF), R"("\ufeff")"},
        QuoteCase{"NonCharacter", utf8(0xFFFF), R"("\uffff")"},
        QuoteCase{"UnassignedAbove", utf8(0x1F923), R"("\U0001f923")"},
        QuoteCase{"PrivateUsePlane", utf8(0xF0000), R"("\U000f0000")"},
        QuoteCase{"Highest", utf8(0x10FFFF), R"("\U0010ffff")"},
        QuoteCase{"LatinAccent", "Zo\xC3\xAB", "\"Zo\xC3\xAB\""},
        QuoteCase{"InvertedExclamation", utf8(0xA1), "\"" + utf8(0xA1) + "\""},
        QuoteCase{"Cjk", utf8(0x4E2D), "\"" + utf8(0x4E2D) + "\""},
        QuoteCase{"Emoji", utf8(0x1F600), "\"" + utf8(0x1F600) + "\""},
        QuoteCase{"Replacement", utf8(0xFFFD), "\"" + utf8(0xFFFD) + "\""},
        QuoteCase{"CombiningMark", "e" + utf8(0x301), "\"e" + utf8(0x301) + "\""},
        QuoteCase{"Mixed", "a\"b\\c\td" + utf8(0xA0), R"("a\"b\\c\td\u00a0")"}),
    [](const ::testing::TestParamInfo<QuoteCase>& caseInfo) { return std::string(caseInfo.param.name); });

// Each byte that does not begin a valid sequence is written on its own, and
// decoding goes on at the next byte.
INSTANTIATE_TEST_SUITE_P(
    InvalidBytes, QuoteTextTest,
    ::testing::Values(
        QuoteCase{"Lone0xFF", "\xFF", R"("\xff")"}, QuoteCase{"StrayContinuation", "\x80", R"("\x80")"},
        QuoteCase{"TruncatedTwoBytes", "\xC3", R"("\xc3")"},
        QuoteCase{"TruncatedBeforeAscii", "\xC3(", R"("\xc3(")"},
        QuoteCase{"Overlong", "\xC0\xAF", R"("\xc0\xaf")"},
        QuoteCase{"OverlongThreeBytes", "\xE0\x80\xAF", R"("\xe0\x80\xaf")"},
        QuoteCase{"EncodedSurrogate", "\xED\xA0\x80", R"("\xed\xa0\x80")"},
        QuoteCase{"AboveHighest", "\xF4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},
        QuoteCase{"TruncatedFourBytes", "\xF0\x9F\x98" "a", R"("\xf0\x9f\x98a")"},
        QuoteCase{"InvalidThenValid", "\xFE" + utf8(0xE9), "\"\\xfe" + utf8(0xE9) + "\""}),
    [](const ::testing::TestParamInfo<QuoteCase>& caseInfo) { return std::string(caseInfo.param.name); });

// ---------------------------------------------------------------------------
// The test itself.

struct MissingRuntimeCase {
    // A runtime path and the exact report expected when nothing exists at all.
    const char* name;
    std::string javaPath;
    std::string failureText;
};

void PrintTo(const MissingRuntimeCase& c, std::ostream* os) { *os << c.name; }

class MissingRuntimeTest : public ::testing::TestWithParam<MissingRuntimeCase> {};

// The file system is empty and the default list applies, so every candidate is missing and the
// report names the path as given.
TEST_P(MissingRuntimeTest, GivesTheExactFailureText) {
    FakeFileSystem fs;
    const ExecTestResult result = testExecutable(fs, GetParam().javaPath, readExtensionList(std::nullopt), fakeMessage);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failureText, GetParam().failureText);
}

// The path is written in quoteText's form, so each backslash doubles and a UNC path starts with
// four. The no-break space and the code point unassigned in 8.0.0 come out as escapes, while
// printable non-ASCII stays as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Table, MissingRuntimeTest,
    ::testing::Values(
        MissingRuntimeCase{"Plain", R"(C:\Demo\jre\bin\javaw.exe)",
                           R"(exec: "C:\\Demo\\jre\\bin\\javaw.exe": file does not exist)"},
        MissingRuntimeCase{"Spaces", R"(C:\Program Files\Demo\jre\bin\javaw.exe)",
                           R"(exec: "C:\\Program Files\\Demo\\jre\\bin\\javaw.exe": file does not exist)"},
        MissingRuntimeCase{"Accent", "D:\\Users\\Zo\xC3\xAB\\Demo\\jre\\bin\\javaw.exe",
                           "exec: \"D:\\\\Users\\\\Zo\xC3\xAB\\\\Demo\\\\jre\\\\bin\\\\javaw.exe\": file does not exist"},
        MissingRuntimeCase{"Cyrillic", "C:\\\xD0\x94\xD0\xB5\xD0\xBC\xD0\xBE\\jre\\bin\\javaw.exe",
                           "exec: \"C:\\\\\xD0\x94\xD0\xB5\xD0\xBC\xD0\xBE\\\\jre\\\\bin\\\\javaw.exe\": file does not "
                           "exist"},
        MissingRuntimeCase{"Unc", R"(\\server\share\Demo\jre\bin\javaw.exe)",
                           R"(exec: "\\\\server\\share\\Demo\\jre\\bin\\javaw.exe": file does not exist)"},
        MissingRuntimeCase{"NoBreakSpace", "C:\\Demo" + utf8(0xA0) + "App\\jre\\bin\\javaw.exe",
                           R"(exec: "C:\\Demo\u00a0App\\jre\\bin\\javaw.exe": file does not exist)"},
        MissingRuntimeCase{"UnassignedIn8", "C:\\Apps\\" + utf8(0x1F923) + "\\jre\\bin\\javaw.exe",
                           R"(exec: "C:\\Apps\\\U0001f923\\jre\\bin\\javaw.exe": file does not exist)"},
        MissingRuntimeCase{"Emoji", "C:\\Apps\\" + utf8(0x1F600) + "\\jre\\bin\\javaw.exe",
                           "exec: \"C:\\\\Apps\\\\" + utf8(0x1F600) + "\\\\jre\\\\bin\\\\javaw.exe\": file does not exist"},
        MissingRuntimeCase{"ReplacedSurrogate", "C:\\Apps\\" + utf8(0xFFFD) + "\\jre\\bin\\javaw.exe",
                           "exec: \"C:\\\\Apps\\\\" + utf8(0xFFFD) + "\\\\jre\\\\bin\\\\javaw.exe\": file does not exist"}),
    [](const ::testing::TestParamInfo<MissingRuntimeCase>& caseInfo) { return std::string(caseInfo.param.name); });

// A setup of files and folders, the path expected to pass, and every attribute query expected, in
// order.
struct CandidateCase {
    const char* name;
    std::string javaPath;
    std::optional<std::string> pathext;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::string testedPath;
    std::vector<std::string> queried;
};

void PrintTo(const CandidateCase& c, std::ostream* os) { *os << c.name; }

class CandidateTest : public ::testing::TestWithParam<CandidateCase> {};

TEST_P(CandidateTest, SettlesOnTheFirstCandidateThatPasses) {
    const CandidateCase& c = GetParam();
    FakeFileSystem fs;
    for (const std::string& file : c.files) fs.addFile(file);
    for (const std::string& folder : c.folders) fs.addFolder(folder);
    const ExecTestResult result = testExecutable(fs, c.javaPath, readExtensionList(c.pathext), fakeMessage);
    ASSERT_TRUE(result.ok) << result.failureText;
    EXPECT_EQ(result.testedPath, c.testedPath);
    // Comparing every query also shows that checking stops at the first candidate that passes.
    EXPECT_EQ(fs.queried, c.queried);
}

// The only dot is in a folder name, so this path counts as having no extension.
const std::string kNoExtension = R"(C:\Demo.d\bin\javaw)";

// With a nonempty list, the path itself is tried first only when it has an extension. Then the
// path plus each list entry is tried in list order, skipping folders and stopping at the first
// that passes. BatBeforeCmd makes four queries and never reaches .cmd, and CmdFirstInList needs
// just two because the list puts .cmd first.
INSTANTIATE_TEST_SUITE_P(
    Table, CandidateTest,
    ::testing::Values(
        CandidateCase{"PresentAlone", kJava, std::nullopt, {kJava}, {}, kJava, {kJava}},
        CandidateCase{"PresentBesideOthers", kJava, std::nullopt, {kJava, kJava + ".com"}, {}, kJava, {kJava}},
        CandidateCase{"PresentWithEmptyList", kJava, ";", {kJava}, {}, kJava, {kJava}},
        CandidateCase{"CmdOnly", kJava, std::nullopt, {kJava + ".cmd"}, {}, kJava + ".cmd",
                      {kJava, kJava + ".com", kJava + ".exe", kJava + ".bat", kJava + ".cmd"}},
        CandidateCase{"BatBeforeCmd", kJava, std::nullopt, {kJava + ".bat", kJava + ".cmd"}, {}, kJava + ".bat",
                      {kJava, kJava + ".com", kJava + ".exe", kJava + ".bat"}},
        CandidateCase{"CmdFirstInList", kJava, ".CMD;.BAT", {kJava + ".bat", kJava + ".cmd"}, {}, kJava + ".cmd",
                      {kJava, kJava + ".cmd"}},
        CandidateCase{"DotAddedToEntry", kJava, "EXE", {kJava + ".exe"}, {}, kJava + ".exe", {kJava, kJava + ".exe"}},
        CandidateCase{"SpaceNotTrimmed", kJava, ".EXE; .COM", {kJava + ". .com"}, {}, kJava + ". .com",
                      {kJava, kJava + ".exe", kJava + ". .com"}},
        CandidateCase{"FolderSkipped", kJava, std::nullopt, {kJava + ".exe"}, {kJava, kJava + ".com"},
                      kJava + ".exe", {kJava, kJava + ".com", kJava + ".exe"}},
        // Without an extension the path itself is not a candidate, even when it exists.
        CandidateCase{"NoExtension", kNoExtension, std::nullopt, {kNoExtension, kNoExtension + ".exe"}, {},
                      kNoExtension + ".exe", {kNoExtension + ".com", kNoExtension + ".exe"}},
        // With an empty list the path itself is examined, extension or not.
        CandidateCase{"NoExtensionEmptyList", kNoExtension, ";;", {kNoExtension}, {}, kNoExtension, {kNoExtension}}),
    [](const ::testing::TestParamInfo<CandidateCase>& caseInfo) { return std::string(caseInfo.param.name); });

using Setup = void (*)(FakeFileSystem&);

// Setup is a plain function pointer, which captureless lambdas convert to.
struct CauseCase {
    const char* name;
    std::optional<std::string> pathext;
    Setup setup;
    std::string cause;  // after "exec: " and the quoted path of kJava
};

void PrintTo(const CauseCase& c, std::ostream* os) { *os << c.name; }

class CauseTest : public ::testing::TestWithParam<CauseCase> {};

TEST_P(CauseTest, ReportsTheCauseForThePathItself) {
    FakeFileSystem fs;
    GetParam().setup(fs);
    const ExecTestResult result = testExecutable(fs, kJava, readExtensionList(GetParam().pathext), fakeMessage);
    EXPECT_FALSE(result.ok) << result.testedPath;
    // The prefix always quotes kJava, even when the cause names a link's target.
    EXPECT_EQ(result.failureText, R"(exec: "C:\\Demo\\jre\\bin\\javaw.exe": )" + GetParam().cause);
}

// A link target that stays missing unless a test adds it.
const std::string kTarget = R"(E:\Runtime\javaw.exe)";

// With a nonempty list, any failure of the candidates is reported as file does not exist, whatever
// caused it. With an empty list only the path itself is checked, and its own failure is the cause.
// A folder gives permission denied, and a failed query names the call and the path. A failure with
// code 0 gives invalid argument. MissingEvenWithCandidates shows that an empty list leaves
// javaw.exe.exe unexamined.
INSTANTIATE_TEST_SUITE_P(
    Table, CauseTest,
    ::testing::Values(
        CauseCase{"FolderWithList", std::nullopt, [](FakeFileSystem& fs) { fs.addFolder(kJava); },
                  "file does not exist"},
        CauseCase{"EveryKindOfFailureWithList", std::nullopt,
                  [](FakeFileSystem& fs) {
                      // Each of the five candidates fails a different way: a failed query, a
                      // folder, an unreadable link, a link to a missing target and a link to a
                      // folder.
                      fs.addUnqueryable(kJava, kErrorAccessDenied);
                      fs.addFolder(kJava + ".com");
                      fs.addUnreadableLink(kJava + ".exe", kErrorAccessDenied);
                      fs.addLink(kJava + ".bat", kTarget);
                      fs.addLink(kJava + ".cmd", R"(E:\Folder)");
                      fs.addFolder(R"(E:\Folder)");
                  },
                  "file does not exist"},
        CauseCase{"FolderWithEmptyList", ";", [](FakeFileSystem& fs) { fs.addFolder(kJava); }, "permission denied"},
        CauseCase{"MissingWithEmptyList", ";", [](FakeFileSystem&) {},
                  R"(GetFileAttributesEx C:\Demo\jre\bin\javaw.exe: message #2)"},
        CauseCase{"MissingEvenWithCandidates", ";;",
                  [](FakeFileSystem& fs) { fs.addFile(kJava + ".exe"); },
                  R"(GetFileAttributesEx C:\Demo\jre\bin\javaw.exe: message #2)"},
        CauseCase{"AttributesWithoutCode", ";", [](FakeFileSystem& fs) { fs.addUnqueryable(kJava, 0); },
                  R"(GetFileAttributesEx C:\Demo\jre\bin\javaw.exe: invalid argument)"},
        CauseCase{"LinkUnreadable", ";",
                  [](FakeFileSystem& fs) { fs.addUnreadableLink(kJava, kErrorAccessDenied); },
                  R"(readlink C:\Demo\jre\bin\javaw.exe: message #5)"},
        CauseCase{"LinkUnreadableWithoutCode", ";", [](FakeFileSystem& fs) { fs.addUnreadableLink(kJava, 0); },
                  R"(readlink C:\Demo\jre\bin\javaw.exe: invalid argument)"},
        // The name in the cause is the entry whose attributes were asked for.
        CauseCase{"LinkToMissing", ";", [](FakeFileSystem& fs) { fs.addLink(kJava, kTarget); },
                  R"(GetFileAttributesEx E:\Runtime\javaw.exe: message #2)"},
        CauseCase{"LinkToFolder", ";",
                  [](FakeFileSystem& fs) {
                      // The folder is added as well; without it the target would be missing, and
                      // the cause would name a failed query instead.
                      fs.addLink(kJava, R"(E:\Folder)");
                      fs.addFolder(R"(E:\Folder)");
                  },
                  "permission denied"},
        CauseCase{"LinkToFolderWithList", std::nullopt,
                  [](FakeFileSystem& fs) {
                      fs.addLink(kJava, R"(E:\Folder)");
                      fs.addFolder(R"(E:\Folder)");
                  },
                  "file does not exist"}),
    [](const ::testing::TestParamInfo<CauseCase>& caseInfo) { return std::string(caseInfo.param.name); });

// Names the path that holds the link; its target is always kTarget, added as a file.
struct LinkPassCase {
    const char* name;
    std::optional<std::string> pathext;
    std::string link;
};

void PrintTo(const LinkPassCase& c, std::ostream* os) { *os << c.name; }

class LinkPassTest : public ::testing::TestWithParam<LinkPassCase> {};

// A link to an existing file passes, and testedPath is the link rather than the target it leads
// to.
TEST_P(LinkPassTest, TestedPathIsTheLinkItself) {
    FakeFileSystem fs;
    fs.addLink(GetParam().link, kTarget);
    fs.addFile(kTarget);
    const ExecTestResult result = testExecutable(fs, kJava, readExtensionList(GetParam().pathext), fakeMessage);
    ASSERT_TRUE(result.ok) << result.failureText;
    EXPECT_EQ(result.testedPath, GetParam().link);
}

// The link may be the path itself, with or without a list, or a candidate built from the default
// list.
INSTANTIATE_TEST_SUITE_P(Table, LinkPassTest,
                         ::testing::Values(LinkPassCase{"DefaultList", std::nullopt, kJava},
                                           LinkPassCase{"EmptyList", ";", kJava},
                                           LinkPassCase{"WithExtension", std::nullopt, kJava + ".exe"}),
                         [](const ::testing::TestParamInfo<LinkPassCase>& caseInfo) {
                             return std::string(caseInfo.param.name);
                         });

// Checks a single entry without building candidates; a pass carries an empty cause.
TEST(CheckEntryTest, PassesAFileAndGivesNoCause) {
    FakeFileSystem fs;
    fs.addFile(kJava);
    const CheckResult result = checkEntry(fs, kJava, fakeMessage);
    EXPECT_TRUE(result.passed);
    EXPECT_EQ(result.cause, "");
}

}  // namespace
}  // namespace korvane
