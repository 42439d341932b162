// The file system as the jar listing and the executable test see it.
#pragma once

#include "links.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// Attributes from GetFileAttributesExW; symbolic links and junctions read
// from their reparse data.
class WindowsFileSystem final : public FileSystemView {
public:
    EntryAttributes attributes(const std::string& path) override;
    LinkTarget readLink(const std::string& path) override;
};

// The entries of the jar folder that match the pattern path's last element,
// as full paths in byte order of their names. Never fails: whatever cannot
// be tested, opened or read gives fewer entries or none.
std::vector<std::string> listEntries(const std::string& patternPath);

// The value of an environment variable of this process, read whole;
// nullopt when it is not set.
std::optional<std::string> readEnvironmentVariable(const std::string& name);

}  // namespace korvane
