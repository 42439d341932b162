// Following symbolic links and junctions to the entry they finally name.
// The file system is reached through FileSystemView, so the rules can be
// exercised without one.
#pragma once

#include <cstdint>
#include <string>

namespace korvane {

constexpr std::uint32_t kAttributeDirectory = 0x10;
constexpr std::uint32_t kAttributeReparsePoint = 0x400;

struct EntryAttributes {
    bool ok = false;
    std::uint32_t error = 0;       // last-error value when !ok
    std::uint32_t attributes = 0;  // FILE_ATTRIBUTE_* when ok
    bool isLink = false;           // a symbolic link or a junction
};

struct LinkTarget {
    bool ok = false;
    std::uint32_t error = 0;  // last-error value when !ok
    std::string target{};     // as recorded: absolute, or relative to the link's folder
};

class FileSystemView {
public:
    virtual ~FileSystemView() = default;
    virtual EntryAttributes attributes(const std::string& path) = 0;
    virtual LinkTarget readLink(const std::string& path) = 0;
};

struct FollowResult {
    enum class Kind { Reached, AttributesFailed, LinkFailed };
    Kind kind = Kind::AttributesFailed;
    std::string name{};          // the entry reached, or the name whose query failed
    std::uint32_t attributes = 0;  // of the entry reached
    std::uint32_t error = 0;       // of the failed query
};

// A chain longer than this is treated as a link whose target cannot be read.
constexpr int kMaxLinkHops = 63;
// ERROR_CANT_RESOLVE_FILENAME: what a link chain that never ends reports.
constexpr std::uint32_t kErrorCantResolveFilename = 1921;

// Asks the attributes of path and, while the entry is a link, of the entry
// its target names: a target with a volume or a root is taken as it stands
// (normalised), any other one is resolved from the folder holding the link.
// Reached gives the last entry's name and attributes; AttributesFailed the
// name that was asked about; LinkFailed the link whose target could not be
// read, or at which a chain of more than kMaxLinkHops links was given up.
FollowResult followLinks(FileSystemView& fs, const std::string& path);

}  // namespace korvane
