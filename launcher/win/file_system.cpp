#include "file_system.hpp"

#include "growing_read.hpp"
#include "handle.hpp"
#include "listing.hpp"
#include "reparse.hpp"
#include "system_calls.hpp"
#include "wide.hpp"

#include <windows.h>
#include <winioctl.h>

namespace korvane {

static_assert(kReparseTagSymlink == IO_REPARSE_TAG_SYMLINK && kReparseTagMountPoint == IO_REPARSE_TAG_MOUNT_POINT);
static_assert(kErrorNotAReparsePoint == ERROR_NOT_A_REPARSE_POINT &&
              kErrorInvalidReparseData == ERROR_INVALID_REPARSE_DATA);

namespace {

// The entry's reparse data, decoded; or why it could not be read.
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
    unsigned char buffer[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
    DWORD returned = 0;
    ::SetLastError(0);
    if (!::DeviceIoControl(file.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, sizeof buffer,
                           &returned, nullptr)) {
        result.error = ::GetLastError();
        return result;
    }
    // On success `returned` counts the bytes written; the decoder reads no
    // others.
    return decodeReparseReply(buffer, returned);
}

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
        // Other reparse points (deduplicated files, cloud placeholders) and
        // an entry that turns out to hold no reparse data (Wine shows a Unix
        // symbolic link to a folder so) are judged by their own attributes.
        result.isLink = isLinkEntry(readReparsePoint(path));
    }
    return result;
}

LinkTarget WindowsFileSystem::readLink(const std::string& path) {
    return linkTargetOf(readReparsePoint(path));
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
    // The system holds values of up to 32,767 units. GetEnvironmentVariableW
    // answers a buffer that is too small with the size it needs, NUL
    // included. A system that kept asking for more than the largest value
    // is not believed: the read gives up and the variable counts as not set.
    constexpr std::size_t kFirstSize = 64;
    constexpr std::size_t kLargestSize = 32768;
    const std::wstring wideName = toWide(name);
    std::wstring value;
    DWORD count = 0;
    for (std::size_t size = kFirstSize; size != 0; size = grownBufferSize(size, count, kLargestSize)) {
        value.assign(size, L'\0');
        ::SetLastError(0);
        count = sys::GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(size));
        if (count == 0) {
            // 0 is both "not set" and "set to an empty value".
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        if (count < size) return fromWide(value.data(), count);
    }
    return std::nullopt;
}

}  // namespace korvane
