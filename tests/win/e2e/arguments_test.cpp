// The launcher's own arguments as they reach the Java process: split by the
// system, each cut to 8192 UTF-16 units, all of them, in order.
#include "bench.hpp"

#include <shellapi.h>

#include <algorithm>

#include <gtest/gtest.h>

namespace korvane::e2e {
namespace {

// ---- A cut through a surrogate pair --------------------------------------------

constexpr wchar_t kHigh = 0xD83D;  // U+1F600 is D83D DE00
constexpr wchar_t kLow = 0xDE00;

std::wstring xs(std::size_t count) { return std::wstring(count, L'x'); }

struct CutCase {
    const char* name;
    std::wstring argument;
    std::wstring forwarded;
};
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class PairAtTheCut : public testing::TestWithParam<CutCase> {};

TEST_P(PairAtTheCut, LeavesNoHalfOfAPair) {
    const auto& c = GetParam();
    const auto forwarded = forwardedBy(LR"(D:\App\Korvane.exe )" + c.argument + L" after");
    ASSERT_TRUE(forwarded.has_value());
    ASSERT_EQ(forwarded->size(), 2u);
    const std::wstring& cut = (*forwarded)[0];
    EXPECT_EQ(cut.size(), c.forwarded.size());
    EXPECT_TRUE(cut == c.forwarded) << "ends in " << narrow(cut.substr(cut.size() < 8 ? 0 : cut.size() - 8));
    EXPECT_EQ((*forwarded)[1], L"after");
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, PairAtTheCut,
    testing::Values(
        // The 8192nd unit is the high half: it alone is kept, and becomes U+FFFD.
        CutCase{"HighHalfLastKeptWithMoreBehind", xs(8191) + kHigh + kLow + L"more", xs(8191) + L"\uFFFD"},
        CutCase{"HighHalfLastKeptPairEndsTheArgument", xs(8191) + kHigh + kLow, xs(8191) + L"\uFFFD"},
        // A pair that ends at unit 8192 is kept whole.
        CutCase{"PairEndsAtTheCut", xs(8190) + kHigh + kLow + L"more", xs(8190) + kHigh + kLow}),
    caseName<CutCase>);

// ---- More elements than 8192 -----------------------------------------------------

struct CountCase {
    const char* name;
    std::size_t count;  // forwarded arguments; the program name comes on top
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class ManyArguments : public testing::TestWithParam<CountCase> {};

// One-unit arguments, each a different CJK ideograph so that order shows.
TEST_P(ManyArguments, AllForwardedInOrder) {
    const auto& c = GetParam();
    std::wstring commandLine = LR"(D:\App\Korvane.exe)";
    std::vector<std::wstring> arguments;
    for (std::size_t i = 0; i < c.count; ++i) {
        arguments.emplace_back(1, static_cast<wchar_t>(0x4E00 + i));
        commandLine += L' ';
        commandLine += arguments.back();
    }
    const auto forwarded = forwardedBy(commandLine);
    ASSERT_TRUE(forwarded.has_value());
    ASSERT_EQ(forwarded->size(), arguments.size());
    const auto mismatch = std::mismatch(forwarded->begin(), forwarded->end(), arguments.begin());
    EXPECT_TRUE(mismatch.first == forwarded->end())
        << "first difference at forwarded argument " << (mismatch.first - forwarded->begin());
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, ManyArguments,
                         testing::Values(CountCase{"Elements8192", 8191}, CountCase{"Elements8193", 8192},
                                         CountCase{"Elements9001", 9000}),
                         caseName<CountCase>);

// ---- The split's own rules for the program name ------------------------------------

struct SplitCase {
    const char* name;
    std::wstring commandLine;
    std::vector<std::wstring> forwarded;
};
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class ProgramNameSplit : public testing::TestWithParam<SplitCase> {};

// The program name ends at the next quote when it begins with one, else at
// the first blank; backslashes in it escape nothing. Whatever follows it is
// forwarded, as the system splits it.
TEST_P(ProgramNameSplit, RestIsForwardedAsTheSystemSplitsIt) {
    const auto& c = GetParam();
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(c.commandLine.c_str(), &count);
    ASSERT_NE(split, nullptr);
    const std::vector<std::wstring> bySystem(split + 1, split + count);
    LocalFree(split);
    ASSERT_EQ(bySystem, c.forwarded) << "this system splits the command line otherwise";

    const auto forwarded = forwardedBy(c.commandLine);
    ASSERT_TRUE(forwarded.has_value());
    EXPECT_EQ(*forwarded, c.forwarded);
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, ProgramNameSplit,
    testing::Values(
        // An argument's rules would read \" as a quote inside the name.
        SplitCase{"QuotedNameEndsInBackslash", LR"("D:\App\" one "two three")", {L"one", L"two three"}},
        // An unquoted name runs to the first blank, quotes and all.
        SplitCase{"QuoteInsideUnquotedName", LR"(D:\App\Korva"ne x".exe y)", {L"x.exe y"}},
        // Leading blanks give an empty program name, so the path is forwarded.
        SplitCase{"LeadingBlanks", LR"(  D:\App\Korvane.exe one)", {LR"(D:\App\Korvane.exe)", L"one"}},
        SplitCase{"TabsSeparate", L"D:\\App\\Korvane.exe\tone\t\ttwo\t", {L"one", L"two"}}),
    caseName<SplitCase>);

}  // namespace
}  // namespace korvane::e2e
