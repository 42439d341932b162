// Reading a text that the system writes into a buffer of the caller's, when
// its length is not known beforehand.
#pragma once

#include <algorithm>
#include <cstddef>

namespace korvane {

// The system's string queries answer a buffer that is too small (a count
// not below its size) with the size the text needs, or with the buffer's
// own size. The next buffer has the size asked for, and at least doubles,
// so that a query that keeps answering with the buffer's own size still
// ends; it never exceeds `largest` units. 0 when `size` already was the
// largest: the text does not fit anywhere, and the read gives up.
constexpr std::size_t grownBufferSize(std::size_t size, std::size_t count, std::size_t largest) {
    if (size >= largest) return 0;
    return std::min(std::max(count, size * 2), largest);
}

}  // namespace korvane
