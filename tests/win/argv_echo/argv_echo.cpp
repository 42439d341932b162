// Writes back the argument list that the C runtime split from this process's
// command line, raw to standard output: the count, then for each element its
// length and its UTF-16 units, counts as 32-bit little-endian numbers.
#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <vector>

// The split as the runtime makes it, with no file-name pattern expansion.
extern "C" {
int _dowildcard = 0;
}

namespace {

void put(std::vector<unsigned char>& out, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<unsigned char> out;
    const auto count = static_cast<std::uint32_t>(argc);
    put(out, &count, sizeof count);
    for (int i = 0; i < argc; ++i) {
        const auto length = static_cast<std::uint32_t>(std::wcslen(argv[i]));
        put(out, &length, sizeof length);
        put(out, argv[i], length * sizeof(wchar_t));
    }
    // WriteFile, not the runtime's stdout, which would translate line feeds.
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    std::size_t written = 0;
    while (written < out.size()) {
        DWORD chunk = 0;
        const auto size = static_cast<DWORD>(out.size() - written);
        if (!WriteFile(output, out.data() + written, size, &chunk, nullptr) || chunk == 0) return 2;
        written += chunk;
    }
    return 0;
}
