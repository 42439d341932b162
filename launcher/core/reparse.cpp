#include "reparse.hpp"

#include "text.hpp"

#include <string_view>

namespace korvane {

namespace {

// The reply's layout, all fields little-endian: the header (tag, data length,
// reserved) for every tag; for a link, the substitute name's offset and
// length and the print name's offset and length, a symbolic link's flags,
// then the path buffer, which the data length ends. Name offsets count from
// the path buffer's start, lengths are in bytes.
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kDataLengthAt = 4;
constexpr std::size_t kSubstituteOffsetAt = 8;
constexpr std::size_t kSubstituteLengthAt = 10;
constexpr std::size_t kSymlinkFlagsAt = 16;
constexpr std::size_t kJunctionPathBufferAt = 16;
constexpr std::size_t kSymlinkPathBufferAt = 20;

std::uint16_t read16(const unsigned char* at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

std::uint32_t read32(const unsigned char* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

ReparseRead invalidReply() {
    ReparseRead result;
    result.error = kErrorInvalidReparseData;
    return result;
}

// A name as it lies in the reply: `count` UTF-16 units.
struct ReplyName {
    const unsigned char* bytes;
    std::size_t count;

    char16_t at(std::size_t i) const { return static_cast<char16_t>(read16(bytes + 2 * i)); }
    bool holdsAt(std::size_t i, std::u16string_view text) const {
        if (count < i + text.size()) return false;
        for (std::size_t k = 0; k < text.size(); ++k) {
            if (at(i + k) != text[k]) return false;
        }
        return true;
    }
};

bool isAsciiLetter(char16_t unit) { return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z'); }

// An NT path such as \??\C:\x or \??\UNC\server\share names what the Win32
// forms C:\x and \\server\share name; other \??\ paths keep the \\?\ form.
// Gives the form's prefix and how many of the name's units it replaces.
struct Win32Form {
    std::u16string_view prefix;
    std::size_t replaced;
};

Win32Form win32FormOf(const ReplyName& name) {
    if (!name.holdsAt(0, u"\\??\\")) return {u"", 0};
    if (name.holdsAt(4, u"UNC\\")) return {u"\\\\", 8};
    if (name.count >= 6 && name.at(5) == u':' && isAsciiLetter(name.at(4))) return {u"", 4};
    return {u"\\\\?\\", 4};
}

}  // namespace

bool isLinkTag(std::uint32_t tag) { return tag == kReparseTagSymlink || tag == kReparseTagMountPoint; }

ReparseRead decodeReparseReply(const unsigned char* reply, std::size_t size) {
    if (size < kHeaderSize) return invalidReply();
    ReparseRead result;
    result.tag = read32(reply);
    if (!isLinkTag(result.tag)) {
        result.ok = true;
        return result;
    }
    const bool symlink = result.tag == kReparseTagSymlink;
    const std::size_t pathBuffer = symlink ? kSymlinkPathBufferAt : kJunctionPathBufferAt;
    const std::size_t dataEnd = kHeaderSize + read16(reply + kDataLengthAt);
    if (dataEnd > size || pathBuffer > dataEnd) return invalidReply();
    const std::size_t offset = read16(reply + kSubstituteOffsetAt);
    const std::size_t length = read16(reply + kSubstituteLengthAt);
    if (length % 2 != 0 || offset + length > dataEnd - pathBuffer) return invalidReply();

    // The target is built unit by unit: the launcher's core appends so
    // elsewhere, and nothing more of the string's code is drawn in.
    const ReplyName name{reply + pathBuffer + offset, length / 2};
    const bool relative = symlink && (read32(reply + kSymlinkFlagsAt) & kSymlinkFlagRelative) != 0;
    const Win32Form form = relative ? Win32Form{u"", 0} : win32FormOf(name);
    for (const char16_t unit : form.prefix) result.target.push_back(unit);
    for (std::size_t i = form.replaced; i < name.count; ++i) result.target.push_back(name.at(i));
    result.ok = true;
    return result;
}

bool isLinkEntry(const ReparseRead& reparse) {
    return reparse.ok ? isLinkTag(reparse.tag) : reparse.error != kErrorNotAReparsePoint;
}

LinkTarget linkTargetOf(const ReparseRead& reparse) {
    LinkTarget result;
    if (!reparse.ok) {
        result.error = reparse.error;
    } else if (!isLinkTag(reparse.tag)) {
        result.error = kErrorNotAReparsePoint;
    } else {
        result.ok = true;
        result.target = utf16ToUtf8(reparse.target);
    }
    return result;
}

}  // namespace korvane
