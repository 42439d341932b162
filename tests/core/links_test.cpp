/*
 * Checks followLinks against a fake file system held in memory. followLinks starts from a path,
 * asks a FileSystemView for each entry's attributes and reads the target of each link until it
 * stands on an entry that is not one. Each case gives the fake's entries, the start path and the
 * FollowResult expected: its kind, the name it stops on, the attributes and the error. The fake
 * records every attribute query and counts link reads. The tests therefore also check the order of
 * calls, and that kMaxLinkHops stops a chain before the link past it is read.
 */
#include "links.hpp"
#include "reparse.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace korvane {
namespace {

// Values the fake hands back; the cases check that followLinks passes them into the result
// unchanged.
constexpr std::uint32_t kErrorFileNotFound = 2;
constexpr std::uint32_t kErrorAccessDenied = 5;
constexpr std::uint32_t kAttributeArchive = 0x20;

// The helpers below fill these fields by position, in declaration order. A zero error means the
// matching call succeeds.
struct FakeEntry {
    std::uint32_t attributes = 0;
    bool isLink = false;
    std::string target{};
    std::uint32_t queryError = 0;  // the attribute query fails with it
    std::uint32_t readError = 0;   // reading the link's target fails with it
};

// folder() and file() are not links and differ only in their attributes.
FakeEntry folder() { return {kAttributeDirectory}; }
FakeEntry file() { return {kAttributeArchive}; }
// The fake returns the target verbatim, so resolving relative, rooted or slashed targets has to
// happen in followLinks.
FakeEntry link(std::string target) {
    return {kAttributeDirectory | kAttributeReparsePoint, true, std::move(target)};
}
// Still reported as a link by the attribute query, so followLinks reaches readLink and meets
// readError there.
FakeEntry unreadableLink(std::uint32_t error) {
    return {kAttributeDirectory | kAttributeReparsePoint, true, "", 0, error};
}
// Fails already at the attribute query, with attributes 0 and no link flag.
FakeEntry refused(std::uint32_t error) { return {0, false, "", error}; }

// A file system made of exact path texts: a path that the rules spell in any
// other way is not found.
class FakeFileSystem : public FileSystemView {
public:
    explicit FakeFileSystem(std::map<std::string, FakeEntry> entries) : entries_(std::move(entries)) {}

    // Records the path before the lookup, so asked also holds paths that are missing or refused,
    // in the order they were queried.
    EntryAttributes attributes(const std::string& path) override {
        asked.push_back(path);
        const auto it = entries_.find(path);
        // A target resolved to any other spelling ends here, as AttributesFailed with
        // kErrorFileNotFound, as in TargetMissing.
        if (it == entries_.end()) return {false, kErrorFileNotFound};
        const FakeEntry& entry = it->second;
        if (entry.queryError != 0) return {false, entry.queryError};
        return {true, 0, entry.attributes, entry.isLink};
    }

    LinkTarget readLink(const std::string& path) override {
        // Counted before any check, so failed reads count too.
        ++linkReads;
        const auto it = entries_.find(path);
        // A missing path or one that is not a link gives kErrorNotAReparsePoint.
        if (it == entries_.end() || !it->second.isLink) return {false, kErrorNotAReparsePoint};
        if (it->second.readError != 0) return {false, it->second.readError};
        return {true, 0, it->second.target};
    }

    // Public so the tests can inspect the calls after followLinks returns.
    std::vector<std::string> asked;
    int linkReads = 0;

private:
    std::map<std::string, FakeEntry> entries_;
};

using Kind = FollowResult::Kind;

// One row of the parameterised tables. In the rows below, attributes is 0 on every failure and
// error is 0 on every success.
struct FollowCase {
    const char* name;
    std::map<std::string, FakeEntry> entries;
    std::string start;
    Kind kind;
    std::string reached;  // the name the result carries
    std::uint32_t attributes;
    std::uint32_t error;
};

// GoogleTest picks up this overload for the parameter and prints only the case name, not the entry
// map.
void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.name; }

class FollowLinksTest : public ::testing::TestWithParam<FollowCase> {};

TEST_P(FollowLinksTest, EndsAtTheExpectedEntry) {
    const FollowCase& c = GetParam();
    // A fresh fake per case, so asked and linkReads start empty.
    FakeFileSystem fs(c.entries);
    const FollowResult result = followLinks(fs, c.start);
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.name, c.reached);
    EXPECT_EQ(result.attributes, c.attributes);
    EXPECT_EQ(result.error, c.error);
}

// A directory that is also a reparse point. Given without isLink, the fake reports it as a reparse
// point that is not a link.
constexpr std::uint32_t kLinkedFolder = kAttributeDirectory | kAttributeReparsePoint;

// Every case here ends in Reached with error 0, and the name expected is the spelling the fake
// holds. Relative targets resolve against the link's parent: from D:\App\lib, "real" gives
// D:\App\real. A .. at a root stays there, so ..\..\real from D:\lib gives D:\real, and ..\..\x
// from \\server\share\App\lib stops at \\server\share. A rooted \x keeps the link's drive or
// share, also behind \\?\UNC. The final lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Reached, FollowLinksTest,
    ::testing::Values(
        FollowCase{"PlainFolder", {{R"(D:\App\lib)", folder()}}, R"(D:\App\lib)", Kind::Reached, R"(D:\App\lib)",
                   kAttributeDirectory, 0},
        FollowCase{"PlainFile", {{R"(D:\App\lib)", file()}}, R"(D:\App\lib)", Kind::Reached, R"(D:\App\lib)",
                   kAttributeArchive, 0},
        FollowCase{"AbsoluteTarget",
                   {{R"(D:\App\lib)", link(R"(E:\Shared\lib)")}, {R"(E:\Shared\lib)", folder()}},
                   R"(D:\App\lib)", Kind::Reached, R"(E:\Shared\lib)", kAttributeDirectory, 0},
        FollowCase{"AbsoluteTargetNormalised",
                   {{R"(D:\App\lib)", link("E:/Shared//x/../lib/")}, {R"(E:\Shared\lib)", folder()}},
                   R"(D:\App\lib)", Kind::Reached, R"(E:\Shared\lib)", kAttributeDirectory, 0},
        FollowCase{"RelativeTarget",
                   {{R"(D:\App\lib)", link("real")}, {R"(D:\App\real)", folder()}},
                   R"(D:\App\lib)", Kind::Reached, R"(D:\App\real)", kAttributeDirectory, 0},
        FollowCase{"RelativeTargetWithDotDot",
                   {{R"(D:\App\lib)", link(R"(..\Shared\lib)")}, {R"(D:\Shared\lib)", folder()}},
                   R"(D:\App\lib)", Kind::Reached, R"(D:\Shared\lib)", kAttributeDirectory, 0},
        FollowCase{"RelativeTargetWithSlashes",
                   {{R"(D:\App\lib)", link("../Shared/./lib")}, {R"(D:\Shared\lib)", folder()}},
                   R"(D:\App\lib)", Kind::Reached, R"(D:\Shared\lib)", kAttributeDirectory, 0},
        FollowCase{"RelativeTargetAboveRoot",
                   {{R"(D:\lib)", link(R"(..\..\real)")}, {R"(D:\real)", folder()}},
                   R"(D:\lib)", Kind::Reached, R"(D:\real)", kAttributeDirectory, 0},
        FollowCase{"RelativeTargetOnShare",
                   {{R"(\\server\share\App\lib)", link(R"(..\..\x)")}, {R"(\\server\share\x)", folder()}},
                   R"(\\server\share\App\lib)", Kind::Reached, R"(\\server\share\x)", kAttributeDirectory, 0},
        FollowCase{"UncTarget",
                   {{R"(D:\App\lib)", link(R"(\\server\share\lib)")}, {R"(\\server\share\lib)", folder()}},
                   R"(D:\App\lib)", Kind::Reached, R"(\\server\share\lib)", kAttributeDirectory, 0},
        FollowCase{"ExtendedLengthTarget",
                   {{R"(D:\App\lib)", link(R"(\\?\E:\Shared\lib)")}, {R"(\\?\E:\Shared\lib)", folder()}},
                   R"(D:\App\lib)", Kind::Reached, R"(\\?\E:\Shared\lib)", kAttributeDirectory, 0},
        FollowCase{"RootedTargetOnTheLinksDrive",
                   {{R"(D:\App\lib)", link(R"(\Shared\lib)")}, {R"(D:\Shared\lib)", folder()}},
                   R"(D:\App\lib)", Kind::Reached, R"(D:\Shared\lib)", kAttributeDirectory, 0},
        FollowCase{"RootedTargetOnTheLinksShare",
                   {{R"(\\server\share\App\lib)", link(R"(\x)")}, {R"(\\server\share\x)", folder()}},
                   R"(\\server\share\App\lib)", Kind::Reached, R"(\\server\share\x)", kAttributeDirectory, 0},
        FollowCase{"RootedTargetThroughExtendedUnc",
                   {{R"(\\?\UNC\server\share\App\lib)", link(R"(\x)")},
                    {R"(\\?\UNC\server\share\x)", folder()}},
                   R"(\\?\UNC\server\share\App\lib)", Kind::Reached, R"(\\?\UNC\server\share\x)",
                   kAttributeDirectory, 0},
        FollowCase{"Chain",
                   {{R"(D:\App\lib)", link("lib2")},
                    {R"(D:\App\lib2)", link(R"(E:\x\lib)")},
                    {R"(E:\x\lib)", link(R"(..\y)")},
                    {R"(E:\y)", folder()}},
                   R"(D:\App\lib)", Kind::Reached, R"(E:\y)", kAttributeDirectory, 0},
        FollowCase{"LinkToFile",
                   {{R"(D:\App\jre\bin\javaw.exe)", link(R"(E:\jdk\bin\javaw.exe)")},
                    {R"(E:\jdk\bin\javaw.exe)", file()}},
                   R"(D:\App\jre\bin\javaw.exe)", Kind::Reached, R"(E:\jdk\bin\javaw.exe)", kAttributeArchive, 0},
        // A reparse point that is neither a symbolic link nor a junction is
        // judged by its own attributes.
        FollowCase{"OtherReparsePoint", {{R"(D:\App\lib)", {kLinkedFolder}}}, R"(D:\App\lib)", Kind::Reached,
                   R"(D:\App\lib)", kLinkedFolder, 0}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// AttributesFailed carries the path whose query failed, which is the resolved target once a link
// was followed: ..\gone from D:\App\lib queries D:\gone. LinkFailed carries the link that could
// not be read, or the link at which the hop count ran out. The loop cases end that way with
// kErrorCantResolveFilename, whatever the spellings on the way.
INSTANTIATE_TEST_SUITE_P(
    Failed, FollowLinksTest,
    ::testing::Values(
        FollowCase{"StartMissing", {}, R"(D:\App\lib)", Kind::AttributesFailed, R"(D:\App\lib)", 0,
                   kErrorFileNotFound},
        FollowCase{"StartRefused", {{R"(D:\App\lib)", refused(kErrorAccessDenied)}}, R"(D:\App\lib)",
                   Kind::AttributesFailed, R"(D:\App\lib)", 0, kErrorAccessDenied},
        FollowCase{"TargetMissing", {{R"(D:\App\lib)", link(R"(..\gone)")}}, R"(D:\App\lib)",
                   Kind::AttributesFailed, R"(D:\gone)", 0, kErrorFileNotFound},
        FollowCase{"TargetRefused",
                   {{R"(D:\App\lib)", link(R"(E:\locked)")}, {R"(E:\locked)", refused(kErrorAccessDenied)}},
                   R"(D:\App\lib)", Kind::AttributesFailed, R"(E:\locked)", 0, kErrorAccessDenied},
        FollowCase{"UnreadableLink", {{R"(D:\App\lib)", unreadableLink(kErrorNotAReparsePoint)}}, R"(D:\App\lib)",
                   Kind::LinkFailed, R"(D:\App\lib)", 0, kErrorNotAReparsePoint},
        FollowCase{"UnreadableLinkInChain",
                   {{R"(D:\App\lib)", link("lib2")}, {R"(D:\App\lib2)", unreadableLink(kErrorAccessDenied)}},
                   R"(D:\App\lib)", Kind::LinkFailed, R"(D:\App\lib2)", 0, kErrorAccessDenied},
        FollowCase{"SelfLoop", {{R"(D:\A)", link("A")}}, R"(D:\A)", Kind::LinkFailed, R"(D:\A)", 0,
                   kErrorCantResolveFilename},
        // kMaxLinkHops is odd: the hop count runs out on B.
        FollowCase{"LoopOfTwo", {{R"(D:\A)", link("B")}, {R"(D:\B)", link(R"(D:\A)")}}, R"(D:\A)",
                   Kind::LinkFailed, R"(D:\B)", 0, kErrorCantResolveFilename},
        FollowCase{"LoopThroughOtherSpellings",
                   {{R"(D:\App\A)", link(R"(D:/App/./B/)")}, {R"(D:\App\B)", link(R"(..\App\A)")}},
                   R"(D:\App\A)", Kind::LinkFailed, R"(D:\App\B)", 0, kErrorCantResolveFilename}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Breaks the build if kMaxLinkHops turns even, since LoopOfTwo would then stop on D:\A rather than
// D:\B.
static_assert(kMaxLinkHops % 2 == 1, "LoopOfTwo expects the hops to run out on its second link");

// Each entry is queried once, in chain order. Only the two links are read; the folder at the end
// gets an attribute query but no readLink.
TEST(FollowLinks, AsksForEachEntryOfAChainInTurn) {
    FakeFileSystem fs({{R"(D:\App\lib)", link("lib2")},
                       {R"(D:\App\lib2)", link(R"(E:\x\lib)")},
                       {R"(E:\x\lib)", folder()}});
    followLinks(fs, R"(D:\App\lib)");
    EXPECT_EQ(fs.asked, (std::vector<std::string>{R"(D:\App\lib)", R"(D:\App\lib2)", R"(E:\x\lib)"}));
    EXPECT_EQ(fs.linkReads, 2);
}

// D:\L0 -> L1 -> ... -> L<links-1> -> D:\end
FakeFileSystem chainOf(int links) {
    std::map<std::string, FakeEntry> entries;
    for (int i = 0; i < links; ++i) {
        // Every link but the last holds a bare name, which resolves beside the link in D:\. For
        // example, chainOf(3) gives D:\L0 to L1, D:\L1 to L2 and D:\L2 to D:\end.
        const bool last = i + 1 == links;
        entries[R"(D:\L)" + std::to_string(i)] = link(last ? std::string(R"(D:\end)") : "L" + std::to_string(i + 1));
    }
    entries[R"(D:\end)"] = folder();
    return FakeFileSystem(std::move(entries));
}

TEST(FollowLinks, FollowsAChainOfTheLongestLength) {
    // Exactly kMaxLinkHops links: each is read once and the chain still reaches D:\end, so the
    // limit allows that many reads.
    FakeFileSystem fs = chainOf(kMaxLinkHops);
    const FollowResult result = followLinks(fs, R"(D:\L0)");
    EXPECT_EQ(result.kind, Kind::Reached);
    EXPECT_EQ(result.name, R"(D:\end)");
    EXPECT_EQ(fs.linkReads, kMaxLinkHops);
}

TEST(FollowLinks, GivesUpOneLinkLaterWithoutReadingIt) {
    // One link too many. L0 to L<kMaxLinkHops-1> are read, while L<kMaxLinkHops> is only queried.
    // That makes kMaxLinkHops+1 queries, and D:\end is never asked for.
    FakeFileSystem fs = chainOf(kMaxLinkHops + 1);
    const FollowResult result = followLinks(fs, R"(D:\L0)");
    EXPECT_EQ(result.kind, Kind::LinkFailed);
    EXPECT_EQ(result.name, R"(D:\L)" + std::to_string(kMaxLinkHops));
    EXPECT_EQ(result.error, kErrorCantResolveFilename);
    EXPECT_EQ(fs.linkReads, kMaxLinkHops);
    EXPECT_EQ(fs.asked.size(), static_cast<std::size_t>(kMaxLinkHops) + 1);
}

}  // namespace
}  // namespace korvane
