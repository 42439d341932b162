#include "links.hpp"

#include <string_view>

#include "paths.hpp"

namespace korvane {

namespace {

// A target with a volume ("E:\x", "E:x", "\\server\share\x") or a root
// ("\x") does not depend on where the link lies; any other target is read
// from the folder that holds the link, as the system resolves it.
std::string resolveTarget(const std::string& link, const std::string& target) {
    const bool rooted = !target.empty() && (target.front() == '\\' || target.front() == '/');
    if (rooted || !volumeName(target).empty()) return normalizePath(target);
    return joinPath({parentFolder(link), target});
}

}  // namespace

FollowResult followLinks(FileSystemView& fs, const std::string& path) {
    std::string current = path;
    for (int hops = 0;; ++hops) {
        const EntryAttributes entry = fs.attributes(current);
        if (!entry.ok) return {FollowResult::Kind::AttributesFailed, current, 0, entry.error};
        if (!entry.isLink) return {FollowResult::Kind::Reached, current, entry.attributes, 0};
        // A chain this long has looped back on itself, or as good as; give
        // up at the link in hand.
        if (hops == kMaxLinkHops) {
            return {FollowResult::Kind::LinkFailed, current, 0, kErrorCantResolveFilename};
        }
        const LinkTarget link = fs.readLink(current);
        if (!link.ok) return {FollowResult::Kind::LinkFailed, current, 0, link.error};
        current = resolveTarget(current, link.target);
    }
}

}  // namespace korvane
