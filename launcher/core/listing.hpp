// The jar listing's pure part: the pattern path's split, the pattern
// language and the ordering of the listed names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct PatternPath {
    std::string folder;   // taken literally: nothing in it is a pattern
    std::string pattern;  // matched against each entry name
};

// Splits at the last separator ("\" or "/") after the volume name. The folder
// is the text before that separator, as written; a separator directly after
// the volume name stays with it ("D:\", "\\server\share\", "\"). With no such
// separator the folder is the volume's current folder: "D:." for a drive,
// "." when there is no volume, the share itself for a UNC volume.
PatternPath splitPatternPath(std::string_view patternPath);

// Matches a whole entry name against a pattern, character by character
// (UTF-8; a byte that begins no valid sequence is a character of its own):
//   *        any run of characters, the empty run included
//   ?        exactly one character
//   [...]    one character of the class; [^...] one character not in it
//   other    itself, byte for byte, so letter case counts
// Inside a class the items are single characters and ranges "x-y" (by code
// point, both ends included). "]" is literal as the first item and closes the
// class anywhere else. "-" is literal as the first or the last item; anywhere
// else it makes a range of the two characters beside it, neither of which may
// be a "-" or belong to another range. "^" is literal after the first
// position; "[", "*", "?" and "\" are always literal in a class.
// An empty optional means the pattern is malformed, whatever the name: an
// unclosed class (also "[]" and "[^]", whose "]" is literal), a misplaced
// "-" ("[a-c-e]", "[--a]", "[a--]"), a range whose end is below its start
// ("[z-a]"), or a range end that is not valid UTF-8.
// A "*" backtracks only to its latest position, so a match costs at most
// pattern length times name length steps.
std::optional<bool> matchPattern(std::string_view pattern, std::string_view name);

// Drops "." and ".." (and the empty name, which names no entry), keeps the
// names that match, sorts them by their bytes as unsigned numbers and joins
// each to the folder. A malformed pattern matches nothing.
std::vector<std::string> selectEntries(std::string_view folder, std::vector<std::string> names,
                                       std::string_view pattern);

}  // namespace korvane
