#include "links.hpp"

#include <string_view>

#include "paths.hpp"

namespace korvane {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The volume a rooted target starts from. Through \\?\UNC the volume name
// stops at "UNC", while the share that the path reaches is the two elements
// after it.
std::string_view rootOf(std::string_view link) {
    const std::string_view volume = volumeName(link);
    const bool extendedUnc = volume.size() == 7 && volume[2] == '?' && (volume[4] == 'U' || volume[4] == 'u') &&
                             (volume[5] == 'N' || volume[5] == 'n') && (volume[6] == 'C' || volume[6] == 'c');
    if (!extendedUnc) return volume;
    std::size_t end = volume.size();
    for (int element = 0; element < 2 && end < link.size(); ++element) {
        ++end;  // the separator before the element
        while (end < link.size() && !isSeparator(link[end])) ++end;
    }
    return link.substr(0, end);
}

// A target with a volume ("E:\x", "\\server\share\x", "\\?\E:\x") names
// the same entry wherever the link lies. A rooted target ("\x") starts at the
// root of the link's own volume, as the system reads a relative link. Any
// other target is read from the folder that holds the link.
std::string resolveTarget(const std::string& link, const std::string& target) {
    const bool twoSeparators = target.size() >= 2 && isSeparator(target[0]) && isSeparator(target[1]);
    if (!volumeName(target).empty() || twoSeparators) return normalizePath(target);
    if (!target.empty() && isSeparator(target.front())) {
        return normalizePath(std::string(rootOf(link)) + target);
    }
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
