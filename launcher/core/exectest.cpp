/*
 * Decides which file the Java runtime is started from, and turns a failure into text.
 * testExecutable builds candidates from the path and the list that readExtensionList makes from
 * PATHEXT. Each candidate goes through followLinks and passes. When there is no list, checkEntry
 * is used instead, and causeOf turns a result that does not pass into a cause. quoteText and
 * toLowerSimple walk UTF-8 with decodeUtf8, and quoteText also writes the quoted path inside every
 * failure text.
 */
#include "exectest.hpp"

#include "text.hpp"

#include <cstddef>
#include <utility>

namespace korvane {

namespace {

constexpr std::string_view kDefaultPathExt = ".COM;.EXE;.BAT;.CMD";
constexpr std::string_view kExecPrefix = "exec: ";
constexpr std::string_view kFileDoesNotExist = "file does not exist";
constexpr std::string_view kPermissionDenied = "permission denied";

// A backslash, the letter and the value in lower-case hexadecimal digits.
void appendEscape(std::string& out, char letter, std::uint32_t value, int digits) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += '\\';
    out += letter;
    // Writes the nibbles from the highest down, so value 0x1b with 2 digits gives \x1b.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

bool passes(const FollowResult& reached) {
    // A link chain that ends at a folder does not pass.
    return reached.kind == FollowResult::Kind::Reached && (reached.attributes & kAttributeDirectory) == 0;
}

// "GetFileAttributesEx" or "readlink", the name, ": " and the system message.
std::string callFailure(std::string_view call, const std::string& name, std::uint32_t code,
                        SystemMessageFn message) {
    std::string text(call);
    text += ' ';
    text += name;
    text += ": ";
    text += failureMessage(code, message);
    return text;
}

// Only called for a result that does not pass.
std::string causeOf(const FollowResult& reached, SystemMessageFn message) {
    switch (reached.kind) {
        case FollowResult::Kind::AttributesFailed:
            return callFailure("GetFileAttributesEx", reached.name, reached.error, message);
        case FollowResult::Kind::LinkFailed:
            return callFailure("readlink", reached.name, reached.error, message);
        case FollowResult::Kind::Reached:
            break;
    }
    // Only a Reached result that ends at a folder gets here, since every other Reached result
    // passes.
    return std::string(kPermissionDenied);
}

ExecTestResult passed(const std::string& path) { return {true, path, {}}; }

ExecTestResult failed(const std::string& javaPath, std::string_view cause) {
    // For example, exec: "C:\\jre\\javaw": file does not exist, where quoteText has doubled the
    // backslashes.
    std::string text(kExecPrefix);
    text += quoteText(javaPath);
    text += ": ";
    text += cause;
    return {false, {}, std::move(text)};
}

}  // namespace

std::string toLowerSimple(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const std::size_t length = decodeUtf8(text, i, c);
        // A byte that does not begin valid UTF-8 is copied unchanged, and decoding goes on at the
        // next byte.
        if (length == 0) {
            out += text[i++];
            continue;
        }
        appendUtf8(out, toLowerSimple(c));
        i += length;
    }
    return out;
}

std::vector<std::string> readExtensionList(const std::optional<std::string>& pathext) {
    const std::string value =
        toLowerSimple(pathext && !pathext->empty() ? std::string_view(*pathext) : kDefaultPathExt);
    std::vector<std::string> extensions;
    std::size_t start = 0;
    // The <= lets a last segment with no ';' after it be read. For example, "EXE;.Bat;" gives
    // ".exe" and ".bat", and end > start skips the empty tail.
    while (start <= value.size()) {
        std::size_t end = value.find(';', start);
        if (end == std::string::npos) end = value.size();
        if (end > start) {
            std::string entry = value.substr(start, end - start);
            if (entry.front() != '.') entry.insert(entry.begin(), '.');
            extensions.push_back(std::move(entry));
        }
        start = end + 1;
    }
    return extensions;
}

bool hasExtension(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    // A dot counts only after the last separator or colon: "C:\a.b\javaw" has none, while
    // "javaw.exe" has one.
    return dot != std::string_view::npos && path.find_first_of(":\\/", dot) == std::string_view::npos;
}

std::string quoteText(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const std::size_t length = decodeUtf8(text, i, c);
        if (length == 0) {
            appendEscape(out, 'x', static_cast<unsigned char>(text[i]), 2);
            ++i;
            continue;
        }
        i += length;
        // These two are tested before printability, so they are always escaped.
        if (c == U'"' || c == U'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (isPrintable(c)) {
            appendUtf8(out, c);
        } else if (c >= U'\a' && c <= U'\r') {
            out += '\\';
            out += "abtnvfr"[c - U'\a'];  // U+0007 to U+000D
        } else if (c < 0x20) {
            appendEscape(out, 'x', c, 2);
        } else if (c < 0x10000) {
            // A character that isPrintable rejects, from U+0020 up, gets four digits below
            // U+10000.
            appendEscape(out, 'u', c, 4);
        } else {
            appendEscape(out, 'U', c, 8);
        }
    }
    out += '"';
    return out;
}

CheckResult checkEntry(FileSystemView& fs, const std::string& candidate, SystemMessageFn message) {
    const FollowResult reached = followLinks(fs, candidate);
    if (passes(reached)) return {true, {}};
    return {false, causeOf(reached, message)};
}

ExecTestResult testExecutable(FileSystemView& fs, const std::string& javaPath,
                              const std::vector<std::string>& extensions, SystemMessageFn message) {
    // Without a list, only the path itself is tested, and causeOf supplies its cause.
    if (extensions.empty()) {
        const CheckResult alone = checkEntry(fs, javaPath, message);
        return alone.passed ? passed(javaPath) : failed(javaPath, alone.cause);
    }
    // With a list, what each candidate gave is not reported, so no system
    // message is asked for.
    if (hasExtension(javaPath) && passes(followLinks(fs, javaPath))) return passed(javaPath);
    // Each extension is appended even when the path already has one, in list order. So "javaw"
    // with ".com;.exe" tries javaw.com before javaw.exe.
    for (const std::string& extension : extensions) {
        std::string candidate = javaPath + extension;
        if (passes(followLinks(fs, candidate))) return passed(candidate);
    }
    // When every candidate fails, this one cause is reported, whatever each candidate met.
    return failed(javaPath, kFileDoesNotExist);
}

}  // namespace korvane
