// The test that settles which file the Java runtime is started from.
#pragma once

#include "links.hpp"
#include "messages.hpp"
#include "unicode_tables.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// PATHEXT's value (nullopt when unset) made into the extension list:
// ".COM;.EXE;.BAT;.CMD" when unset or empty, lower-cased, split at every ";",
// empty entries dropped, a "." put in front where missing. Nothing is
// trimmed and repeated entries are kept.
std::vector<std::string> readExtensionList(const std::optional<std::string>& pathext);

// A "." with no ":", "\" or "/" after the last one.
bool hasExtension(std::string_view path);

// The text in double quotes. A double quote and a backslash get a backslash
// in front; printable characters (Unicode 8.0.0 letters, marks, numbers,
// punctuation, symbols and U+0020) stay as they are; U+0007 to U+000D are
// written \a \b \t \n \v \f \r; other characters below U+0020, and each
// byte that does not begin valid UTF-8, are \x and two hex digits; every
// other character is \u and four hex digits, or \U and eight above U+FFFF.
// Hex digits are lower case.
std::string quoteText(std::string_view text);

// The simple lower-case mapping applied to every character; bytes that are
// not valid UTF-8 stay as they are.
std::string toLowerSimple(std::string_view text);

struct CheckResult {
    bool passed = false;
    std::string cause;  // when !passed
};

// Follows the candidate's links; it passes when it ends at an entry that is
// not a folder. Only reads the file system.
CheckResult checkEntry(FileSystemView& fs, const std::string& candidate, SystemMessageFn message);

struct ExecTestResult {
    bool ok = false;
    std::string testedPath;   // when ok
    std::string failureText;  // when !ok: "exec: ..."
};

// The Java runtime path itself when it has an extension and passes, else the
// first of path + extension that passes. With an empty list only the path
// itself is examined and its own cause is reported.
ExecTestResult testExecutable(FileSystemView& fs, const std::string& javaPath,
                              const std::vector<std::string>& extensions, SystemMessageFn message);

}  // namespace korvane
