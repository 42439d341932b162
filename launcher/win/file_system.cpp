#include "file_system.hpp"

#include "handle.hpp"
#include "listing.hpp"
#include "system_calls.hpp"
#include "wide.hpp"

#include <windows.h>
#include <winioctl.h>

#include <cstddef>
#include <cstring>

namespace korvane {

namespace {

// The reparse data layout for symbolic links and junctions (mount points),
// as FSCTL_GET_REPARSE_POINT returns it; user-mode headers do not carry it.
struct ReparseHeader {
    DWORD tag;
    WORD dataLength;
    WORD reserved;
};
struct LinkNames {
    WORD substituteOffset;
    WORD substituteLength;
    WORD printOffset;
    WORD printLength;
};
constexpr DWORD kSymlinkFlagRelative = 1;

struct ReparseRead {
    bool ok = false;
    DWORD error = 0;
    DWORD tag = 0;
    std::wstring target;
    bool relative = false;
};

// An NT path such as \??\C:\x or \??\UNC\server\share names what the Win32
// forms C:\x and \\server\share name; other \??\ paths keep the \\?\ form.
std::wstring win32FormOfNtPath(std::wstring path) {
    const std::wstring_view nt = L"\\??\\";
    if (path.compare(0, nt.size(), nt) != 0) return path;
    const std::wstring rest = path.substr(nt.size());
    if (rest.size() >= 4 && (rest.compare(0, 4, L"UNC\\") == 0)) return L"\\\\" + rest.substr(4);
    if (rest.size() >= 2 && rest[1] == L':' &&
        ((rest[0] >= L'A' && rest[0] <= L'Z') || (rest[0] >= L'a' && rest[0] <= L'z'))) {
        return rest;
    }
    return L"\\\\?\\" + rest;
}

ReparseRead readReparsePoint(const std::string& path) {
    ReparseRead result;
    const std::wstring widePath = toWide(path);
    ::SetLastError(0);
    // FILE_FLAG_OPEN_REPARSE_POINT opens the link itself rather than its
    // target; FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder.
    UniqueFile file(::CreateFileW(widePath.c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) {
        result.error = ::GetLastError();
        return result;
    }
    alignas(DWORD) unsigned char buffer[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
    DWORD returned = 0;
    ::SetLastError(0);
    if (!::DeviceIoControl(file.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, sizeof buffer,
                           &returned, nullptr)) {
        result.error = ::GetLastError();
        return result;
    }
    ReparseHeader header;
    std::memcpy(&header, buffer, sizeof header);
    result.tag = header.tag;
    if (header.tag != IO_REPARSE_TAG_SYMLINK && header.tag != IO_REPARSE_TAG_MOUNT_POINT) {
        result.ok = true;
        return result;
    }
    LinkNames names;
    std::memcpy(&names, buffer + sizeof header, sizeof names);
    std::size_t pathBuffer = sizeof header + sizeof names;
    if (header.tag == IO_REPARSE_TAG_SYMLINK) {
        DWORD flags;
        std::memcpy(&flags, buffer + pathBuffer, sizeof flags);
        result.relative = (flags & kSymlinkFlagRelative) != 0;
        pathBuffer += sizeof flags;
    }
    const std::size_t start = pathBuffer + names.substituteOffset;
    if (start + names.substituteLength > returned || names.substituteLength % 2 != 0) {
        result.error = ERROR_INVALID_REPARSE_DATA;
        return result;
    }
    std::wstring target(names.substituteLength / 2, L'\0');
    std::memcpy(target.data(), buffer + start, names.substituteLength);
    result.target = result.relative ? target : win32FormOfNtPath(target);
    result.ok = true;
    return result;
}

bool isLinkTag(DWORD tag) { return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT; }

}  // namespace

EntryAttributes WindowsFileSystem::attributes(const std::string& path) {
    EntryAttributes result;
    const std::wstring widePath = toWide(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ::SetLastError(0);
    if (!sys::GetFileAttributesExW(widePath.c_str(), GetFileExInfoStandard, &data)) {
        result.error = ::GetLastError();
        return result;
    }
    result.ok = true;
    result.attributes = data.dwFileAttributes;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // Other reparse points (deduplicated files, cloud placeholders) are
        // judged by their own attributes, and so is an entry that turns out
        // to hold no reparse data (Wine shows a Unix symbolic link to a
        // folder so). One whose data cannot be read otherwise is taken for a
        // link, so that readLink reports why.
        const ReparseRead reparse = readReparsePoint(path);
        result.isLink = reparse.ok ? isLinkTag(reparse.tag) : reparse.error != ERROR_NOT_A_REPARSE_POINT;
    }
    return result;
}

LinkTarget WindowsFileSystem::readLink(const std::string& path) {
    LinkTarget result;
    const ReparseRead reparse = readReparsePoint(path);
    if (!reparse.ok) {
        result.error = reparse.error;
        return result;
    }
    if (!isLinkTag(reparse.tag)) {
        result.error = ERROR_NOT_A_REPARSE_POINT;
        return result;
    }
    result.ok = true;
    result.target = fromWide(reparse.target);
    return result;
}

std::vector<std::string> listEntries(const std::string& patternPath) {
    const PatternPath split = splitPatternPath(patternPath);
    WindowsFileSystem fs;
    const FollowResult folder = followLinks(fs, split.folder);
    if (folder.kind != FollowResult::Kind::Reached || !(folder.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return {};
    }
    // Every entry is asked for with "*" and matched here: the system's own
    // matching ignores case and also matches the short 8.3 names.
    const std::wstring query = toWide(split.folder + "\\*");
    WIN32_FIND_DATAW entry;
    UniqueFind find(::FindFirstFileW(query.c_str(), &entry));
    if (!find) return {};
    std::vector<std::string> names;
    do {
        names.push_back(fromWide(entry.cFileName, ::wcsnlen(entry.cFileName, MAX_PATH)));
    } while (::FindNextFileW(find.get(), &entry));
    // ERROR_NO_MORE_FILES ends the folder; any other failure ends the reading
    // too, with what was read so far.
    return selectEntries(split.folder, std::move(names), split.pattern);
}

std::optional<std::string> readEnvironmentVariable(const std::string& name) {
    const std::wstring wideName = toWide(name);
    std::wstring value(64, L'\0');
    for (;;) {
        ::SetLastError(0);
        const DWORD needed = ::GetEnvironmentVariableW(wideName.c_str(), value.data(),
                                                       static_cast<DWORD>(value.size()));
        if (needed == 0) {
            // 0 is both "not set" and "set to an empty value".
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        // A value that does not fit gives the size it needs, NUL included.
        if (needed < value.size()) return fromWide(value.data(), needed);
        value.assign(needed, L'\0');
    }
}

}  // namespace korvane
