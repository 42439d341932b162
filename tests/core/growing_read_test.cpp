// How a buffer for the system's string queries grows until the text fits.

#include "growing_read.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace korvane {
namespace {

constexpr std::size_t kLargest = 32768;

// The sizes a read tries, from `first`, against a system that answers each
// buffer size with `answer(size)`; the read ends when the answer is below
// the size (the text fitted) or when no larger buffer is allowed.
std::vector<std::size_t> sizesTried(std::size_t first, const std::function<std::size_t(std::size_t)>& answer) {
    std::vector<std::size_t> sizes;
    for (std::size_t size = first; size != 0; size = grownBufferSize(size, answer(size), kLargest)) {
        sizes.push_back(size);
        if (answer(size) < size || sizes.size() > 64) break;
    }
    return sizes;
}

TEST(GrowingRead, TakesTheSizeTheSystemAsksFor) {
    // GetEnvironmentVariableW asks for the size it needs, NUL included.
    const std::size_t needed = 5001;
    const auto sizes = sizesTried(64, [&](std::size_t size) { return size < needed ? needed : needed - 1; });
    EXPECT_EQ(sizes, (std::vector<std::size_t>{64, 5001}));
}

TEST(GrowingRead, AtLeastDoublesWhenTheSystemAsksForLittleMore) {
    const auto sizes = sizesTried(64, [](std::size_t size) { return size < 100 ? 100 : 99; });
    EXPECT_EQ(sizes, (std::vector<std::size_t>{64, 128}));
}

TEST(GrowingRead, DoublesWhenTheSystemOnlyAnswersWithTheBuffersSize) {
    // GetModuleFileNameW answers a path that does not fit with the size.
    const std::size_t length = 600;
    const auto sizes = sizesTried(260, [&](std::size_t size) { return size <= length ? size : length; });
    EXPECT_EQ(sizes, (std::vector<std::size_t>{260, 520, 1040}));
}

TEST(GrowingRead, EndsAtTheLargestSizeForASystemThatNeverStopsAsking) {
    struct Case {
        const char* name;
        std::size_t first;
        std::function<std::size_t(std::size_t)> answer;
        std::vector<std::size_t> sizes;
    };
    const std::vector<Case> cases = {
        {"AlwaysTheBuffersSize", 64, [](std::size_t size) { return size; },
         {64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768}},
        {"AlwaysMoreThanTheLargest", 64, [](std::size_t) { return std::size_t{100000}; }, {64, 32768}},
        {"OneMoreEachTime", 300, [](std::size_t size) { return size + 1; },
         {300, 600, 1200, 2400, 4800, 9600, 19200, 32768}},
        {"FirstSizeAlreadyTheLargest", kLargest, [](std::size_t size) { return size; }, {32768}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sizesTried(c.first, c.answer), c.sizes) << c.name;
        // The read gives up after the largest size.
        EXPECT_EQ(grownBufferSize(c.sizes.back(), c.answer(c.sizes.back()), kLargest), 0u) << c.name;
    }
}

}  // namespace
}  // namespace korvane
