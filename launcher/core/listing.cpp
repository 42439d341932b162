#include "listing.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "paths.hpp"
#include "text.hpp"

namespace korvane {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Values above U+10FFFF stand for bytes that begin no valid UTF-8 sequence:
// such a byte is one character that equals only the same lone byte.
constexpr char32_t kLoneByteBase = 0x110000;

struct Character {
    char32_t value;
    std::size_t length;
};

bool isValid(Character c) { return c.value < kLoneByteBase; }

// The character at text[i] (i < size): a valid sequence, or one lone byte.
Character characterAt(std::string_view text, std::size_t i) {
    char32_t value = 0;
    const std::size_t length = decodeUtf8(text, i, value);
    if (length == 0) return {kLoneByteBase + static_cast<unsigned char>(text[i]), 1};
    return {value, length};
}

// A pattern checked and taken apart once, then matched against many names.
// Every element but the star stands for exactly one character, which is what
// lets a star backtrack to its latest position only.
class CompiledPattern {
public:
    static std::optional<CompiledPattern> compile(std::string_view pattern);
    bool matches(std::string_view name) const;

private:
    enum class Kind { Star, Any, Literal, Class };
    struct Element {
        Kind kind;
        char32_t literal = 0;     // Literal
        std::size_t first = 0;    // Class: its ranges in ranges_
        std::size_t count = 0;
        bool negated = false;
    };

    bool elementMatches(const Element& element, char32_t c) const;
    // Parses the class whose "[" is before pattern[i]; advances i past "]".
    bool parseClass(std::string_view pattern, std::size_t& i, Element& element);

    std::vector<Element> elements_;
    std::vector<std::pair<char32_t, char32_t>> ranges_;
};

bool CompiledPattern::parseClass(std::string_view pattern, std::size_t& i, Element& element) {
    const std::size_t n = pattern.size();
    element.kind = Kind::Class;
    element.first = ranges_.size();
    if (i < n && pattern[i] == '^') {
        element.negated = true;
        ++i;
    }
    for (bool firstItem = true;; firstItem = false) {
        if (i >= n) return false;  // unclosed
        if (pattern[i] == ']' && !firstItem) {
            ++i;
            break;
        }
        if (pattern[i] == '-') {
            // Literal only as the first or the last item; a "-" after a range
            // ("[a-c-e]") or before one ("[--a]") is refused, not guessed.
            if (!firstItem && !(i + 1 < n && pattern[i + 1] == ']')) return false;
            ranges_.emplace_back(U'-', U'-');
            ++i;
            continue;
        }
        const Character low = characterAt(pattern, i);
        i += low.length;
        if (i + 1 < n && pattern[i] == '-' && pattern[i + 1] != ']') {
            ++i;
            if (pattern[i] == '-') return false;
            const Character high = characterAt(pattern, i);
            i += high.length;
            if (!isValid(low) || !isValid(high) || high.value < low.value) return false;
            ranges_.emplace_back(low.value, high.value);
        } else {
            ranges_.emplace_back(low.value, low.value);
        }
    }
    element.count = ranges_.size() - element.first;
    return true;
}

std::optional<CompiledPattern> CompiledPattern::compile(std::string_view pattern) {
    CompiledPattern compiled;
    std::size_t i = 0;
    while (i < pattern.size()) {
        Element element{Kind::Literal};
        switch (pattern[i]) {
            case '*':
                ++i;
                // A run of stars matches what one star matches.
                if (!compiled.elements_.empty() && compiled.elements_.back().kind == Kind::Star) continue;
                element.kind = Kind::Star;
                break;
            case '?':
                ++i;
                element.kind = Kind::Any;
                break;
            case '[':
                ++i;
                if (!compiled.parseClass(pattern, i, element)) return std::nullopt;
                break;
            default: {
                const Character c = characterAt(pattern, i);
                i += c.length;
                element.literal = c.value;
                break;
            }
        }
        compiled.elements_.push_back(element);
    }
    return compiled;
}

bool CompiledPattern::elementMatches(const Element& element, char32_t c) const {
    switch (element.kind) {
        case Kind::Any:
            return true;
        case Kind::Literal:
            return c == element.literal;
        case Kind::Class: {
            const auto begin = ranges_.begin() + static_cast<std::ptrdiff_t>(element.first);
            const bool inClass = std::any_of(begin, begin + static_cast<std::ptrdiff_t>(element.count),
                                             [c](const auto& r) { return r.first <= c && c <= r.second; });
            return inClass != element.negated;
        }
        case Kind::Star:
            break;
    }
    return false;
}

bool CompiledPattern::matches(std::string_view name) const {
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t e = 0;
    std::size_t at = 0;
    // The element after the latest star, and where in the name that star's
    // run currently ends. Giving the latest star one more character is the
    // only retry ever needed, since every other element takes exactly one.
    std::size_t afterStar = kNone;
    std::size_t starEnd = 0;
    while (at < name.size()) {
        if (e < elements_.size() && elements_[e].kind == Kind::Star) {
            afterStar = ++e;
            starEnd = at;
            continue;
        }
        if (e < elements_.size()) {
            const Character c = characterAt(name, at);
            if (elementMatches(elements_[e], c.value)) {
                ++e;
                at += c.length;
                continue;
            }
        }
        if (afterStar == kNone) return false;
        starEnd += characterAt(name, starEnd).length;
        at = starEnd;
        e = afterStar;
    }
    while (e < elements_.size() && elements_[e].kind == Kind::Star) ++e;
    return e == elements_.size();
}

}  // namespace

PatternPath splitPatternPath(std::string_view patternPath) {
    const std::string_view volume = volumeName(patternPath);
    std::size_t cut = patternPath.size();
    while (cut > volume.size() && !isSeparator(patternPath[cut - 1])) --cut;
    if (cut == volume.size()) {
        // No separator after the volume: the pattern is relative to the
        // volume's current folder.
        std::string folder(volume);
        if (volume.size() <= 2) folder += '.';
        return {std::move(folder), std::string(patternPath.substr(volume.size()))};
    }
    // cut is one past the last separator. A root keeps its separator:
    // "D:\*.jar" lists "D:\", not the drive's current folder "D:".
    const std::size_t folderEnd = (cut - 1 == volume.size()) ? cut : cut - 1;
    return {std::string(patternPath.substr(0, folderEnd)), std::string(patternPath.substr(cut))};
}

std::optional<bool> matchPattern(std::string_view pattern, std::string_view name) {
    const auto compiled = CompiledPattern::compile(pattern);
    if (!compiled) return std::nullopt;
    return compiled->matches(name);
}

std::vector<std::string> selectEntries(std::string_view folder, std::vector<std::string> names,
                                       std::string_view pattern) {
    const auto compiled = CompiledPattern::compile(pattern);
    if (!compiled) return {};
    std::erase_if(names, [&compiled](const std::string& name) {
        return name.empty() || name == "." || name == ".." || !compiled->matches(name);
    });
    // std::string orders by char_traits<char>::lt, which compares as unsigned
    // char: "B" < "a" < "é" whatever the signedness of char.
    std::sort(names.begin(), names.end());
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& name : names) paths.push_back(joinPath({folder, name}));
    return paths;
}

}  // namespace korvane
