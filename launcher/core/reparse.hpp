// The reparse data of an entry, as FSCTL_GET_REPARSE_POINT replies with it,
// decoded into what following a link needs: whether the entry is a symbolic
// link or a junction, and the path its target names.
#pragma once

#include "links.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvane {

constexpr std::uint32_t kReparseTagMountPoint = 0xA0000003;  // a junction
constexpr std::uint32_t kReparseTagSymlink = 0xA000000C;
// The symbolic link's flag for a target relative to the link's folder.
constexpr std::uint32_t kSymlinkFlagRelative = 1;

constexpr std::uint32_t kErrorNotAReparsePoint = 4390;    // ERROR_NOT_A_REPARSE_POINT
constexpr std::uint32_t kErrorInvalidReparseData = 4392;  // ERROR_INVALID_REPARSE_DATA

// What reading an entry's reparse data gave: its tag and, for a link, the
// target; or the system's error code when the data could not be read or
// decoded.
struct ReparseRead {
    bool ok = false;
    std::uint32_t error = 0;   // last-error value when !ok
    std::uint32_t tag = 0;     // when ok
    std::u16string target{};   // when ok and the tag is a link's
};

bool isLinkTag(std::uint32_t tag);

// Decodes a reply of `size` bytes, reading none past them. Every reply holds
// the tag, the data's length and a reserved field; a symbolic link's or a
// junction's reply then holds the substitute and print names' offsets and
// lengths (and a symbolic link's flags) and the path buffer that they point
// into, which ends where the data's length says. Only the substitute name is
// used. Its \??\ form becomes the Win32 form that names the same entry:
// \??\C:\x gives C:\x, \??\UNC\server\share gives \\server\share and any
// other \??\ path keeps the \\?\ form; a relative symbolic link's target is
// kept as it stands. Another tag gives ok with the tag alone, its data
// unread. A reply too short for what it must hold, or with a name outside
// the path buffer or of an odd byte length, gives kErrorInvalidReparseData.
ReparseRead decodeReparseReply(const unsigned char* reply, std::size_t size);

// Whether an entry with FILE_ATTRIBUTE_REPARSE_POINT is followed as a link,
// given what reading its reparse data gave. A symbolic link or a junction is;
// another kind of reparse point, or an entry that turns out to hold no
// reparse data, is judged by its own attributes. An entry whose data cannot
// be read is taken for a link, so that reading its target reports why.
bool isLinkEntry(const ReparseRead& reparse);

// A link's target in UTF-8 (unpaired surrogates become U+FFFD). Data that
// could not be read gives its error; another tag gives
// kErrorNotAReparsePoint, as it is no link.
LinkTarget linkTargetOf(const ReparseRead& reparse);

}  // namespace korvane
