#include "paths.hpp"

namespace korvane {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "\\.\name": a path in the device namespace. The system hands such a path to
// the device named by its first element, so that element belongs to the
// prefix just as a share belongs to a UNC volume, and is recognised by the
// same rule as a share name (not empty, not starting with "."). volumeName
// leaves these paths alone; only normalisation and the parent folder use it.
std::size_t devicePrefixLength(std::string_view path) {
    if (path.size() < 5 || !isSeparator(path[0]) || !isSeparator(path[1]) || path[2] != '.' ||
        !isSeparator(path[3]) || isSeparator(path[4]) || path[4] == '.') {
        return 0;
    }
    std::size_t end = 5;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    return end;
}

// The prefix that normalisation keeps in front and ".." never removes: the
// volume name, or else the device prefix. Longer than 2 means a share or a
// device, which needs no "." when nothing follows it.
std::size_t anchorLength(std::string_view path) {
    const std::size_t volume = volumeName(path).size();
    return volume != 0 ? volume : devicePrefixLength(path);
}

bool isShareOrDevice(std::string_view path) { return anchorLength(path) > 2; }

void appendWithBackslashes(std::string& out, std::string_view text) {
    for (char c : text) out += c == '/' ? '\\' : c;
}

std::string joinWithBackslash(const std::string_view* first, const std::string_view* last) {
    std::string joined;
    for (const std::string_view* part = first; part != last; ++part) {
        if (part != first) joined += '\\';
        joined.append(*part);
    }
    return joined;
}

std::string joinParts(const std::string_view* first, const std::string_view* last) {
    while (first != last && first->empty()) ++first;
    if (first == last) return {};

    std::string joined = normalizePath(joinWithBackslash(first, last));
    if (!isShareOrDevice(joined)) return joined;
    std::string head = normalizePath(*first);
    if (isShareOrDevice(head)) return joined;

    // The separator between the parts has turned a rooted first part into a
    // share ("\" + "server\share") or a device path ("\" + ".\D:"). Keep the
    // parts apart instead; the result is deliberately not normalised again.
    if (head.back() != '\\') head += '\\';
    head += normalizePath(joinWithBackslash(first + 1, last));
    return head;
}

}  // namespace

std::string_view volumeName(std::string_view path) {
    const std::size_t n = path.size();
    if (n < 2) return {};
    if (path[1] == ':' && isAsciiLetter(path[0])) return path.substr(0, 2);
    if (n < 5 || !isSeparator(path[0]) || !isSeparator(path[1]) || isSeparator(path[2]) ||
        path[2] == '.') {
        return {};
    }
    // The server name ends at the first separator from the fourth byte on; one
    // in the last position does not count, since a share name must follow.
    std::size_t serverEnd = 3;
    while (serverEnd < n - 1 && !isSeparator(path[serverEnd])) ++serverEnd;
    if (serverEnd == n - 1) return {};
    const char shareStart = path[serverEnd + 1];
    if (isSeparator(shareStart) || shareStart == '.') return {};
    std::size_t end = serverEnd + 2;
    while (end < n && !isSeparator(path[end])) ++end;
    return path.substr(0, end);
}

std::string normalizePath(std::string_view path) {
    const std::size_t anchor = anchorLength(path);
    const std::string_view rest = path.substr(anchor);

    std::string out;
    out.reserve(path.size() + 1);
    appendWithBackslashes(out, path.substr(0, anchor));
    if (rest.empty()) {
        // A bare share or device names itself; a bare drive (or nothing) means
        // its current folder.
        if (anchor <= 2) out += '.';
        return out;
    }

    const std::size_t base = out.size();  // where the path after the anchor starts
    const bool rooted = isSeparator(rest[0]);
    if (rooted) out += '\\';
    std::size_t fixed = out.size();  // ".." never removes anything before this
    const std::size_t firstElement = out.size();

    std::size_t i = rooted ? 1 : 0;
    while (i < rest.size()) {
        if (isSeparator(rest[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < rest.size() && !isSeparator(rest[end])) ++end;
        const std::string_view element = rest.substr(i, end - i);
        i = end;

        if (element == ".") continue;
        if (element == "..") {
            if (out.size() > fixed) {
                // Step back over the last element only, then over the "\" in
                // front of it unless that is the root.
                std::size_t cut = out.size();
                while (cut > fixed && out[cut - 1] != '\\') --cut;
                if (cut > fixed) --cut;
                out.resize(cut);
            } else if (!rooted) {
                // A relative path keeps a ".." it cannot resolve, and a later
                // ".." must not cancel it.
                if (out.size() > base) out += '\\';
                out += "..";
                fixed = out.size();
            }
            continue;
        }
        if (out.size() > firstElement) out += '\\';
        out.append(element);
    }

    if (out.size() == base) out += '.';
    return out;
}

std::string joinPath(const std::vector<std::string_view>& parts) {
    return joinParts(parts.data(), parts.data() + parts.size());
}

std::string joinPath(std::initializer_list<std::string_view> parts) {
    return joinParts(parts.begin(), parts.end());
}

std::string parentFolder(std::string_view path) {
    const std::size_t anchor = anchorLength(path);
    std::size_t cut = path.size();
    while (cut > anchor && !isSeparator(path[cut - 1])) --cut;
    // Up to and including the last separator; with none, the volume's current
    // folder ("C:start.exe" gives "C:.").
    std::string folder(path.substr(0, anchor));
    folder += normalizePath(path.substr(anchor, cut - anchor));
    return folder;
}

}  // namespace korvane
