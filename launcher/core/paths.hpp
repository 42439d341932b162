// Lexical path composition: pure functions of their texts, on UTF-8 bytes.
// They never touch the file system and never fail. Both "\" and "/" are
// separators; every separator they write is "\".
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The drive ("D:") or UNC ("\\server\share") prefix of a path, exactly as
// written; empty when there is none. Its length is 0, 2 or at least 5, and a
// path is a UNC path when it is longer than 2. "\\?\D:" and "\\?\UNC" count
// as UNC volumes; a device path ("\\.\D:\App") has none.
std::string_view volumeName(std::string_view path);

// One left-to-right pass, linear in the length: separators collapse, "."
// goes, ".." is resolved, "/" becomes "\". The volume name stays in front
// and ".." never climbs above it or above the root. A device path keeps its
// "\\.\name" prefix the same way. Never empty: "" gives ".", "D:" gives "D:.".
std::string normalizePath(std::string_view path);

// Joins the parts with "\" and normalises; leading empty parts are passed
// over and no part at all gives "". The result is a UNC (or device) path
// only when the first non-empty part is one: "\" with "server\share" gives
// "\server\share", not a share.
std::string joinPath(const std::vector<std::string_view>& parts);
std::string joinPath(std::initializer_list<std::string_view> parts);

// The folder that holds the entry a normalised full path names: the last
// element goes together with its separator, except directly after the volume
// name (or device prefix), where the separator stays: "C:\start.exe" gives
// "C:\", "D:\App\start.exe" gives "D:\App".
std::string parentFolder(std::string_view path);

}  // namespace korvane
