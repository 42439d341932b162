#include "cmdline.hpp"

#include "text.hpp"

namespace korvane {

std::string encodeArgument(std::string_view element) {
    if (element.empty()) return "\"\"";
    if (element.find_first_of(" \t\"\\") == std::string_view::npos) return std::string(element);

    // The Microsoft C runtime's rules, which javaw.exe's argument parsing and
    // CommandLineToArgvW follow: backslashes are literal unless a run of them
    // ends at a double quote, where 2n backslashes give n and an odd one
    // escapes the quote. Only space and tab separate arguments.
    const bool wrapped = element.find_first_of(" \t") != std::string_view::npos;
    std::string out;
    out.reserve(element.size() + 2);
    if (wrapped) out += '"';
    std::size_t run = 0;
    for (const char c : element) {
        if (c == '\\') {
            out += c;
            ++run;
        } else if (c == '"') {
            out.append(run + 1, '\\');
            out += c;
            run = 0;
        } else {
            out += c;
            run = 0;
        }
    }
    if (wrapped) {
        // The closing quote must not be escaped by a trailing run.
        out.append(run, '\\');
        out += '"';
    }
    return out;
}

std::string buildCommandLine(const std::vector<std::string>& elements) {
    std::string line;
    for (const auto& element : elements) {
        if (!line.empty()) line += ' ';
        line += encodeArgument(element);
    }
    return line;
}

std::string argumentFromUnits(std::u16string_view units) {
    // A high surrogate cut off from its partner is unpaired, so the UTF-16
    // conversion itself turns it into U+FFFD.
    return utf16ToUtf8(units.substr(0, kMaxArgumentUnits));
}

}  // namespace korvane
