#include "reparse.hpp"

#include "links.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace korvane {
namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::uint32_t kErrorAccessDenied = 5;
constexpr std::uint32_t kTagDedup = 0x80000013;
constexpr std::uint32_t kTagCloud = 0x9000001A;

void put16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

void put32(Bytes& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void putUnits(Bytes& out, const std::u16string& units) {
    for (const char16_t unit : units) put16(out, unit);
}

void set16(Bytes& out, std::size_t at, std::uint32_t value) {
    out.at(at) = static_cast<unsigned char>(value);
    out.at(at + 1) = static_cast<unsigned char>(value >> 8);
}

// Byte positions of a link reply's fields.
constexpr std::size_t kDataLengthAt = 4;
constexpr std::size_t kSubstituteOffsetAt = 8;
constexpr std::size_t kSubstituteLengthAt = 10;
constexpr std::size_t kPrintOffsetAt = 12;
constexpr std::size_t kPrintLengthAt = 14;

// A symbolic link's or a junction's reply as the system lays it out: header,
// the names' offsets and lengths, a symbolic link's flags, then the path
// buffer with both names, the data length covering all after the header.
struct LinkReply {
    std::uint32_t tag = kReparseTagSymlink;
    std::u16string substitute;
    std::u16string print = u"";
    std::uint32_t flags = 0;
    bool printFirst = false;  // the print name stored before the substitute
};

Bytes reply(const LinkReply& r) {
    const bool symlink = r.tag == kReparseTagSymlink;
    const std::size_t substituteBytes = r.substitute.size() * 2;
    const std::size_t printBytes = r.print.size() * 2;
    const std::size_t dataLength = 8 + (symlink ? 4 : 0) + substituteBytes + printBytes;
    Bytes out;
    put32(out, r.tag);
    put16(out, static_cast<std::uint32_t>(dataLength));
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(r.printFirst ? printBytes : 0));
    put16(out, static_cast<std::uint32_t>(substituteBytes));
    put16(out, static_cast<std::uint32_t>(r.printFirst ? 0 : substituteBytes));
    put16(out, static_cast<std::uint32_t>(printBytes));
    if (symlink) put32(out, r.flags);
    putUnits(out, r.printFirst ? r.print : r.substitute);
    putUnits(out, r.printFirst ? r.substitute : r.print);
    return out;
}

// A reply of another tag: the header and some data of its own.
Bytes otherReply(std::uint32_t tag, std::size_t dataLength) {
    Bytes out;
    put32(out, tag);
    put16(out, static_cast<std::uint32_t>(dataLength));
    put16(out, 0);
    out.resize(out.size() + dataLength, 0xAB);
    return out;
}

Bytes firstBytes(const Bytes& bytes, std::size_t count) { return Bytes(bytes.begin(), bytes.begin() + count); }

Bytes withField(Bytes bytes, std::size_t at, std::uint32_t value) {
    set16(bytes, at, value);
    return bytes;
}

Bytes withTrailing(Bytes bytes, const std::u16string& units) {
    putUnits(bytes, units);
    return bytes;
}

// Decodes from a heap block of exactly the reply's size, so that a read past
// it is an overflow that AddressSanitizer reports.
ReparseRead decode(const Bytes& bytes) {
    const std::unique_ptr<unsigned char[]> exact(new unsigned char[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    return decodeReparseReply(exact.get(), bytes.size());
}

struct DecodeCase {
    const char* name;
    Bytes bytes;
    bool ok;
    std::uint32_t error;
    std::uint32_t tag;
    std::u16string target;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeReparseReplyTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeReparseReplyTest, GivesTheTargetOrTheFailure) {
    const DecodeCase& c = GetParam();
    const ReparseRead result = decode(c.bytes);
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.tag, c.ok ? c.tag : 0u);
    EXPECT_EQ(result.target, c.target);
}

constexpr std::uint32_t kSym = kReparseTagSymlink;
constexpr std::uint32_t kJunction = kReparseTagMountPoint;

DecodeCase linkCase(const char* name, const LinkReply& r, std::u16string target) {
    return {name, reply(r), true, 0, r.tag, std::move(target)};
}

DecodeCase invalidCase(const char* name, Bytes bytes) {
    return {name, std::move(bytes), false, kErrorInvalidReparseData, 0, u""};
}

INSTANTIATE_TEST_SUITE_P(
    Links, DecodeReparseReplyTest,
    ::testing::Values(
        linkCase("SymlinkToDrive", {kSym, uR"(\??\C:\Shared\lib)", uR"(C:\Shared\lib)"}, uR"(C:\Shared\lib)"),
        linkCase("SymlinkToLowerCaseDrive", {kSym, uR"(\??\z:\x)"}, uR"(z:\x)"),
        linkCase("SymlinkToFirstDrive", {kSym, uR"(\??\A:\x)"}, uR"(A:\x)"),
        linkCase("SymlinkToFirstLowerCaseDrive", {kSym, uR"(\??\a:)"}, uR"(a:)"),
        linkCase("JunctionToLastDrive", {kJunction, uR"(\??\Z:\x)"}, uR"(Z:\x)"),
        linkCase("SymlinkToBareDrive", {kSym, uR"(\??\C:)"}, u"C:"),
        linkCase("SymlinkToShare", {kSym, uR"(\??\UNC\server\share\lib)"}, uR"(\\server\share\lib)"),
        linkCase("SymlinkToVolume", {kSym, uR"(\??\Volume{1b3c}\lib)"}, uR"(\\?\Volume{1b3c}\lib)"),
        // Only "UNC" in capitals and a letter before the colon are
        // recognised; anything else keeps the \\?\ form.
        linkCase("SymlinkToLowerCaseUnc", {kSym, uR"(\??\unc\server\share)"}, uR"(\\?\unc\server\share)"),
        linkCase("SymlinkToDigitColon", {kSym, uR"(\??\1:\x)"}, uR"(\\?\1:\x)"),
        linkCase("SymlinkToBracketColon", {kSym, uR"(\??\[:\x)"}, uR"(\\?\[:\x)"),
        linkCase("SymlinkToBacktickColon", {kSym, uR"(\??\`:\x)"}, uR"(\\?\`:\x)"),
        linkCase("SymlinkToColonFirst", {kSym, uR"(\??\:C\x)"}, uR"(\\?\:C\x)"),
        linkCase("SymlinkToNtPrefixAlone", {kSym, uR"(\??\)"}, uR"(\\?\)"),
        linkCase("SymlinkWithoutNtPrefix", {kSym, uR"(\\?\C:\x)"}, uR"(\\?\C:\x)"),
        linkCase("SymlinkRelative", {kSym, uR"(..\Shared\lib)", uR"(..\Shared\lib)", kSymlinkFlagRelative},
                 uR"(..\Shared\lib)"),
        // The flag alone says relative: such a target is kept as it stands.
        linkCase("SymlinkRelativeKeepsNtForm", {kSym, uR"(\??\C:\x)", u"", kSymlinkFlagRelative}, uR"(\??\C:\x)"),
        linkCase("SymlinkOtherFlagBitsSet", {kSym, uR"(\??\C:\x)", u"", ~kSymlinkFlagRelative}, uR"(C:\x)"),
        linkCase("SymlinkPrintNameFirst", {kSym, uR"(\??\E:\real)", uR"(E:\shown)", 0, true}, uR"(E:\real)"),
        linkCase("SymlinkEmptyTarget", {kSym, u""}, u""),
        linkCase("SymlinkUnitsPassedUnchanged", {kSym, u"\\??\\C:\\\u00e9\xD800\U0001F600"},
                 u"C:\\\u00e9\xD800\U0001F600"),
        linkCase("JunctionToDrive", {kJunction, uR"(\??\E:\Shared\lib)", uR"(E:\Shared\lib)"}, uR"(E:\Shared\lib)"),
        linkCase("JunctionToShare", {kJunction, uR"(\??\UNC\server\share)"}, uR"(\\server\share)"),
        linkCase("JunctionToVolume", {kJunction, uR"(\??\Volume{1b3c}\)"}, uR"(\\?\Volume{1b3c}\)"),
        // A junction has no flags field: its path buffer starts 4 bytes
        // earlier, and no flag makes its target relative.
        linkCase("JunctionPrintNameFirst", {kJunction, uR"(\??\E:\real)", uR"(E:\shown)", 0, true}, uR"(E:\real)"),
        // The print name is never read: neither where it points nor its
        // length counts.
        DecodeCase{"PrintNamePastTheReply",
                   withField(withField(reply({kSym, uR"(\??\C:\x)"}), kPrintOffsetAt, 0xFFF0), kPrintLengthAt, 0x0FFF),
                   true, 0, kSym, uR"(C:\x)"},
        DecodeCase{"PrintNameOddLength", withField(reply({kJunction, uR"(\??\C:\x)", u"ab"}), kPrintLengthAt, 3),
                   true, 0, kJunction, uR"(C:\x)"},
        // Bytes after the data, which the system does not give, are not read.
        DecodeCase{"BytesAfterTheData", withTrailing(reply({kSym, uR"(\??\C:\x)"}), u"zz"), true, 0, kSym,
                   uR"(C:\x)"},
        // A name may start at any byte of the path buffer.
        DecodeCase{"SubstituteAtAnOddOffset",
                   withField(withField(withField(reply({kSym, u"", u"\x4100\x4200\x0100"}), kSubstituteOffsetAt, 1),
                                       kSubstituteLengthAt, 4),
                             kPrintLengthAt, 0),
                   true, 0, kSym, u"AB"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

INSTANTIATE_TEST_SUITE_P(
    OtherTags, DecodeReparseReplyTest,
    ::testing::Values(DecodeCase{"Deduplicated", otherReply(kTagDedup, 32), true, 0, kTagDedup, u""},
                      DecodeCase{"CloudPlaceholder", otherReply(kTagCloud, 0), true, 0, kTagCloud, u""},
                      // A third party's tag: a GUID follows the header.
                      DecodeCase{"ThirdParty", otherReply(0x00001234, 16 + 4), true, 0, 0x00001234, u""},
                      DecodeCase{"SymlinkNumberWithOtherBits", otherReply(0x8000000C, 0), true, 0, 0x8000000C, u""},
                      // Their data is not theirs to check here.
                      DecodeCase{"DataLengthPastTheReply", withField(otherReply(kTagDedup, 0), kDataLengthAt, 40),
                                 true, 0, kTagDedup, u""}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

const Bytes kSymlink = reply({kSym, uR"(\??\C:\x)", uR"(C:\x)"});
const Bytes kJunctionReply = reply({kJunction, uR"(\??\C:\x)", uR"(C:\x)"});

INSTANTIATE_TEST_SUITE_P(
    Invalid, DecodeReparseReplyTest,
    ::testing::Values(
        invalidCase("Empty", {}),
        invalidCase("TagOnly", firstBytes(otherReply(kTagDedup, 0), 4)),
        invalidCase("HeaderCutShort", firstBytes(otherReply(kTagDedup, 0), 7)),
        // A link's fields cut off, with the data length saying they are there.
        invalidCase("SymlinkHeaderOnly", firstBytes(kSymlink, 8)),
        invalidCase("SymlinkCutInTheNames", firstBytes(kSymlink, 13)),
        invalidCase("SymlinkCutInTheFlags", firstBytes(kSymlink, 18)),
        invalidCase("SymlinkCutInTheTarget", firstBytes(kSymlink, 21)),
        invalidCase("JunctionCutInTheNames", firstBytes(kJunctionReply, 15)),
        // The same cuts with a data length that matches them: the data is
        // too short for the fields.
        invalidCase("SymlinkDataEndsBeforeTheNames", withField(firstBytes(kSymlink, 8), kDataLengthAt, 0)),
        invalidCase("SymlinkDataEndsInTheFlags", withField(firstBytes(kSymlink, 17), kDataLengthAt, 9)),
        invalidCase("SymlinkDataEndsInTheFlagsLastByte", withField(firstBytes(kSymlink, 19), kDataLengthAt, 11)),
        invalidCase("JunctionDataEndsInTheNames", withField(firstBytes(kJunctionReply, 14), kDataLengthAt, 6)),
        invalidCase("DataLengthPastTheReply", withField(kSymlink, kDataLengthAt, 0xFFFF)),
        invalidCase("SubstituteOffsetPastTheData", withField(kSymlink, kSubstituteOffsetAt, kSymlink.size() - 20)),
        invalidCase("SubstituteLengthPastTheData", withField(kSymlink, kSubstituteLengthAt, kSymlink.size() - 18)),
        invalidCase("SubstituteLargest", withField(withField(kJunctionReply, kSubstituteOffsetAt, 0xFFFF),
                                                   kSubstituteLengthAt, 0xFFFE)),
        // The names lie in the data: bytes after it do not hold them.
        invalidCase("SubstituteInBytesAfterTheData",
                    withField(withTrailing(reply({kJunction, u""}), u"\\??\\C:\\x"), kSubstituteLengthAt, 16)),
        invalidCase("SubstituteOddLength", withField(kSymlink, kSubstituteLengthAt, 3)),
        invalidCase("JunctionSubstituteOddLength", withField(kJunctionReply, kSubstituteLengthAt, 1))),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Every reply of a link cut anywhere short of its end is refused: its data
// length then points past it.
TEST(DecodeReparseReply, RefusesALinkReplyCutAtAnyByte) {
    for (const Bytes& whole : {kSymlink, kJunctionReply}) {
        for (std::size_t size = 0; size < whole.size(); ++size) {
            const ReparseRead result = decode(firstBytes(whole, size));
            EXPECT_FALSE(result.ok) << size;
            EXPECT_EQ(result.error, kErrorInvalidReparseData) << size;
        }
        EXPECT_TRUE(decode(whole).ok);
    }
}

// A substitute name that ends exactly at the data's end is read whole.
TEST(DecodeReparseReply, ReadsASubstituteThatEndsAtTheDataEnd) {
    const Bytes bytes = reply({kJunction, uR"(\??\C:\last)", u"", 0, false});
    ASSERT_EQ(bytes.size(), 16 + 22u);
    EXPECT_EQ(decode(bytes).target, uR"(C:\last)");
    EXPECT_FALSE(decode(withField(bytes, kSubstituteOffsetAt, 2)).ok);
}

// ---- Whether an entry is followed as a link --------------------------------

ReparseRead readFailed(std::uint32_t error) { return {false, error, 0, u""}; }
ReparseRead readTag(std::uint32_t tag) { return {true, 0, tag, u""}; }

TEST(IsLinkEntry, LinksAndUnreadableDataAreFollowed) {
    EXPECT_TRUE(isLinkEntry(readTag(kReparseTagSymlink)));
    EXPECT_TRUE(isLinkEntry(readTag(kReparseTagMountPoint)));
    EXPECT_TRUE(isLinkEntry(readFailed(kErrorAccessDenied)));
    EXPECT_TRUE(isLinkEntry(readFailed(kErrorInvalidReparseData)));
    EXPECT_TRUE(isLinkEntry(decode(firstBytes(kSymlink, 12))));
}

TEST(IsLinkEntry, OtherTagsAndMissingDataAreJudgedByTheirAttributes) {
    EXPECT_FALSE(isLinkEntry(readTag(kTagDedup)));
    EXPECT_FALSE(isLinkEntry(readTag(kTagCloud)));
    EXPECT_FALSE(isLinkEntry(readFailed(kErrorNotAReparsePoint)));
}

TEST(LinkTargetOf, GivesTheTargetInUtf8OrWhyThereIsNone) {
    const LinkTarget link = linkTargetOf(decode(reply({kSym, u"\\??\\C:\\Zo\u00eb\xDC00"})));
    EXPECT_TRUE(link.ok);
    EXPECT_EQ(link.target, "C:\\Zo\xC3\xAB\xEF\xBF\xBD");

    const LinkTarget other = linkTargetOf(readTag(kTagDedup));
    EXPECT_FALSE(other.ok);
    EXPECT_EQ(other.error, kErrorNotAReparsePoint);

    const LinkTarget refused = linkTargetOf(readFailed(kErrorAccessDenied));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, kErrorAccessDenied);

    const LinkTarget invalid = linkTargetOf(decode(withField(kSymlink, kSubstituteLengthAt, 3)));
    EXPECT_FALSE(invalid.ok);
    EXPECT_EQ(invalid.error, kErrorInvalidReparseData);
}

// The file-system view's rules over entries whose reparse data is given as a
// reply or as the error reading it gave: attributes and reparse reads come
// from the tables, every decision from the core.
struct ViewEntry {
    std::uint32_t attributes = 0;
    Bytes reply{};
    std::uint32_t readError = 0;  // reading the reparse data fails with it
};

ViewEntry withReply(std::uint32_t attributes, Bytes bytes) {
    ViewEntry entry;
    entry.attributes = attributes;
    entry.reply = std::move(bytes);
    return entry;
}

ViewEntry unreadable(std::uint32_t attributes, std::uint32_t error) {
    ViewEntry entry;
    entry.attributes = attributes;
    entry.readError = error;
    return entry;
}

class ReplyFileSystem : public FileSystemView {
public:
    explicit ReplyFileSystem(std::map<std::string, ViewEntry> entries) : entries_(std::move(entries)) {}

    EntryAttributes attributes(const std::string& path) override {
        const auto it = entries_.find(path);
        if (it == entries_.end()) return {false, 2};
        EntryAttributes result{true, 0, it->second.attributes};
        if (it->second.attributes & kAttributeReparsePoint) result.isLink = isLinkEntry(read(it->second));
        return result;
    }

    LinkTarget readLink(const std::string& path) override { return linkTargetOf(read(entries_.at(path))); }

private:
    static ReparseRead read(const ViewEntry& entry) {
        return entry.readError != 0 ? readFailed(entry.readError) : decode(entry.reply);
    }
    std::map<std::string, ViewEntry> entries_;
};

constexpr std::uint32_t kReparseFolder = kAttributeDirectory | kAttributeReparsePoint;
constexpr std::uint32_t kReparseFile = 0x20 | kAttributeReparsePoint;

struct ViewCase {
    const char* name;
    ViewEntry start;
    FollowResult::Kind kind;
    std::string reached;
    std::uint32_t attributes;
    std::uint32_t error;
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

class FollowThroughRepliesTest : public ::testing::TestWithParam<ViewCase> {};

TEST_P(FollowThroughRepliesTest, FollowsOrJudgesTheEntry) {
    const ViewCase& c = GetParam();
    ReplyFileSystem fs({{R"(D:\App\lib)", c.start},
                        {R"(E:\real)", withReply(kAttributeDirectory, {})},
                        {R"(D:\real)", withReply(kAttributeDirectory, {})}});
    const FollowResult result = followLinks(fs, R"(D:\App\lib)");
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.name, c.reached);
    EXPECT_EQ(result.attributes, c.attributes);
    EXPECT_EQ(result.error, c.error);
}

using Kind = FollowResult::Kind;

INSTANTIATE_TEST_SUITE_P(
    Entries, FollowThroughRepliesTest,
    ::testing::Values(
        ViewCase{"Junction", withReply(kReparseFolder, reply({kJunction, uR"(\??\E:\real)"})), Kind::Reached,
                 R"(E:\real)", kAttributeDirectory, 0},
        ViewCase{"RelativeSymlink", withReply(kReparseFolder, reply({kSym, uR"(..\real)", u"", kSymlinkFlagRelative})),
                 Kind::Reached, R"(D:\real)", kAttributeDirectory, 0},
        // Judged by its own attributes: the entry itself is reached.
        ViewCase{"OtherTagFolder", withReply(kReparseFolder, otherReply(kTagDedup, 8)), Kind::Reached, R"(D:\App\lib)",
                 kReparseFolder, 0},
        ViewCase{"OtherTagFile", withReply(kReparseFile, otherReply(kTagCloud, 8)), Kind::Reached, R"(D:\App\lib)",
                 kReparseFile, 0},
        ViewCase{"NoReparseData", unreadable(kReparseFolder, kErrorNotAReparsePoint), Kind::Reached, R"(D:\App\lib)",
                 kReparseFolder, 0},
        // Taken for a link, so that reading its target reports why.
        ViewCase{"DataRefused", unreadable(kReparseFolder, kErrorAccessDenied), Kind::LinkFailed, R"(D:\App\lib)", 0,
                 kErrorAccessDenied},
        ViewCase{"DataCutShort", withReply(kReparseFolder, firstBytes(kJunctionReply, 10)), Kind::LinkFailed,
                 R"(D:\App\lib)", 0, kErrorInvalidReparseData},
        ViewCase{"SubstituteOddLength", withReply(kReparseFolder, withField(kSymlink, kSubstituteLengthAt, 5)),
                 Kind::LinkFailed, R"(D:\App\lib)", 0, kErrorInvalidReparseData}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace korvane
