// libFuzzer target: any bytes as a reparse reply. The sanitizers catch a read
// outside the reply; the checks below catch a decode that breaks its rules.
#include "reparse.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

#define REQUIRE(condition)                                                                   \
    do {                                                                                     \
        if (!(condition)) {                                                                  \
            std::fprintf(stderr, "reparse_fuzz: %s failed at line %d\n", #condition, __LINE__); \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)

using korvane::ReparseRead;

bool same(const ReparseRead& a, const ReparseRead& b) {
    return a.ok == b.ok && a.error == b.error && a.tag == b.tag && a.target == b.target;
}

std::uint32_t tagOf(const std::uint8_t* data) {
    return static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
           static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
}

// The reply in a block of its own exactly as long, so that any read past
// it is reported.
ReparseRead decodeCopy(const std::uint8_t* data, std::size_t size) {
    const std::unique_ptr<unsigned char[]> copy(new unsigned char[size]);
    for (std::size_t i = 0; i < size; ++i) copy[i] = data[i];
    return korvane::decodeReparseReply(copy.get(), size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ReparseRead result = decodeCopy(data, size);
    REQUIRE(same(result, decodeCopy(data, size)));

    if (!result.ok) {
        REQUIRE(result.error == korvane::kErrorInvalidReparseData);
        REQUIRE(result.tag == 0 && result.target.empty());
        REQUIRE(korvane::isLinkEntry(result));
        return 0;
    }
    REQUIRE(size >= 8 && result.error == 0);
    REQUIRE(result.tag == tagOf(data));
    const korvane::LinkTarget link = korvane::linkTargetOf(result);
    if (!korvane::isLinkTag(result.tag)) {
        REQUIRE(result.target.empty());
        REQUIRE(!link.ok && link.error == korvane::kErrorNotAReparsePoint);
        return 0;
    }
    REQUIRE(link.ok);
    // The target is made of the substitute name's units, a replaced prefix
    // never longer than the one it replaces: it fits in the path buffer, which
    // starts 16 bytes into the reply at the earliest.
    REQUIRE(result.target.size() * 2 + 16 <= size);
    // The bytes after the data (its length at byte 4) are never read: cut
    // there, or followed by more, the reply decodes the same.
    const std::size_t dataEnd = 8 + (static_cast<std::size_t>(data[4]) | static_cast<std::size_t>(data[5]) << 8);
    REQUIRE(dataEnd <= size);
    REQUIRE(same(result, decodeCopy(data, dataEnd)));
    std::vector<std::uint8_t> longer(data, data + size);
    longer.insert(longer.end(), 3, 0x5C);
    REQUIRE(same(result, decodeCopy(longer.data(), longer.size())));
    // An absolute target has left the \??\ form.
    const bool relative = result.tag == korvane::kReparseTagSymlink && size >= 20 && (data[16] & 1) != 0;
    if (!relative) REQUIRE(std::u16string_view(result.target).substr(0, 4) != u"\\??\\");
    return 0;
}
