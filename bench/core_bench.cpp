// Microbenchmarks of the pure core at growing sizes, each with a fitted
// complexity, so that a step that grows faster than n log n shows. The
// inputs are fixed (a seeded generator), so runs compare.
#include "cmdline.hpp"
#include "exectest.hpp"
#include "listing.hpp"
#include "paths.hpp"
#include "text.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using korvane::buildCommandLine;
using korvane::encodeArgument;
using korvane::joinPath;
using korvane::normalizePath;
using korvane::quoteText;
using korvane::selectEntries;
using korvane::utf16ToUtf8;
using korvane::utf8ToUtf16;

constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = 1024 * kKiB;
// The longest command line CreateProcessW accepts, in units.
constexpr std::int64_t kCommandLineUnits = 32767;

// Repeats the pieces in turn until the text is exactly size bytes long.
std::string cycle(const std::vector<std::string_view>& pieces, std::size_t size) {
    std::string text;
    text.reserve(size + 16);
    for (std::size_t i = 0; text.size() < size; ++i) text += pieces[i % pieces.size()];
    text.resize(size);
    return text;
}

// A path of n bytes under a drive with every kind of element the
// normalisation treats specially: "." and ".." elements, repeated and
// forward separators, names that only look special ("..jar", ".x").
std::string messyPath(std::size_t size) {
    return "D:\\" + cycle({"App\\", ".\\", "lib\\\\", "..\\", "a//b/", "..jar\\", "x\\..\\", ".x\\", "name with spaces\\"},
                          size - 3);
}

// k elements, then as many ".." elements: every one removes an element, so
// each step back must stay short for the pass to stay linear.
std::string climbingPath(std::size_t size) {
    std::string path = "D:";
    const std::size_t elements = (size - 2) / 6;  // "\abc" + "\.."
    for (std::size_t i = 0; i < elements; ++i) path += "\\abc";
    for (std::size_t i = 0; i < elements; ++i) path += "\\..";
    path.resize(size, 'z');
    return path;
}

// Mixed text: ASCII, separators, quotes, Latin, Cyrillic, CJK, emoji,
// controls, a no-break space and bytes that are not UTF-8.
std::string mixedText(std::size_t size) {
    return cycle({"C:\\Program Files\\", "Zo\xC3\xAB ", "\"quoted\" ", "\xD0\x94\xD0\xB5\xD0\xBC\xD0\xBE ",
                  "\xE4\xB8\xAD\xE6\x96\x87", "\xF0\x9F\x98\x80", "\t\n", "\xC2\xA0", "\xFF\xC0\x80", "plain-ascii-"},
                 size);
}

// An element for the command line: spaces, double quotes and runs of
// backslashes before quotes and at the end, the cases that need escaping.
std::string argumentText(std::size_t size) {
    return cycle({"D:\\Data\\", "file name ", "say \"hi\" ", "a\\\\\"b", "tail\\\\ "}, size);
}

void PathNormalizeMixed(benchmark::State& state) {
    const std::string path = messyPath(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(normalizePath(path));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(PathNormalizeMixed)->RangeMultiplier(4)->Range(kKiB, kMiB)->Complexity();

void PathNormalizeClimbing(benchmark::State& state) {
    const std::string path = climbingPath(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(normalizePath(path));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(PathNormalizeClimbing)->RangeMultiplier(4)->Range(kKiB, kMiB)->Complexity();

// The launcher's own joins: a long folder with a few names.
void PathJoinLongFolder(benchmark::State& state) {
    const std::string folder = messyPath(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(joinPath({folder, "jre", "bin", "javaw.exe"}));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(PathJoinLongFolder)->RangeMultiplier(4)->Range(kKiB, kMiB)->Complexity();

// Many short parts, one in five of them "..", ".", empty or "\\"-led.
void PathJoinManyParts(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    std::vector<std::string> storage;
    std::size_t total = 0;
    const std::vector<std::string_view> kinds{"App", "..", ".", "", "lib\\x", "name.jar", "\\\\y", "a/b"};
    for (std::size_t i = 0; total < size; ++i) {
        storage.emplace_back(kinds[i % kinds.size()]);
        total += storage.back().size() + 1;
    }
    storage.front() = "D:\\";
    const std::vector<std::string_view> parts(storage.begin(), storage.end());
    for (auto _ : state) benchmark::DoNotOptimize(joinPath(parts));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(PathJoinManyParts)->RangeMultiplier(4)->Range(kKiB, kMiB)->Complexity();

void CommandLineEncodeArgument(benchmark::State& state) {
    const std::string element = argumentText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(encodeArgument(element));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(CommandLineEncodeArgument)->RangeMultiplier(2)->Range(kKiB, kCommandLineUnits)->Complexity();

// The whole Java command line: the fixed elements, a class path, and
// forwarded arguments of 16 bytes each up to the size.
void CommandLineBuild(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    std::vector<std::string> elements{"C:\\Program Files\\Korvane\\jre\\bin\\javaw.exe", "-server", "-Xmx512m",
                                      "-classpath", "C:\\Program Files\\Korvane\\lib\\a.jar",
                                      "com.tesmond.korvane.pc.Korvane"};
    const std::vector<std::string> kinds{"plain-argument!", "with space  ", "quo\"te\\\"s", "", "tail\\\\ \\"};
    std::size_t total = 0;
    for (const auto& element : elements) total += element.size() + 1;
    for (std::size_t i = 0; total < size; ++i) {
        elements.push_back(kinds[i % kinds.size()]);
        total += elements.back().size() + 1;
    }
    for (auto _ : state) benchmark::DoNotOptimize(buildCommandLine(elements));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(CommandLineBuild)->RangeMultiplier(2)->Range(kKiB, kCommandLineUnits)->Complexity();

// A folder listing as the system gives it, in no order: jars, other files,
// "." and "..", names with non-ASCII letters and shared prefixes.
std::vector<std::string> folderEntries(std::size_t count) {
    std::mt19937 random(20240101);
    const std::vector<std::string_view> stems{"korvane-core", "commons-lang3", "Jackson", "\xC3\xA9t\xC3\xA9",
                                              "lib", "a", "zeta"};
    const std::vector<std::string_view> endings{".jar", ".jar", ".jar", ".JAR", ".txt", ".jar.bak", ""};
    std::vector<std::string> names{".", ".."};
    while (names.size() < count) {
        std::string name(stems[random() % stems.size()]);
        name += '-';
        name += std::to_string(random() % 1000000);
        name += endings[random() % endings.size()];
        names.push_back(std::move(name));
    }
    std::shuffle(names.begin(), names.end(), random);
    return names;
}

void ListingSelectEntries(benchmark::State& state) {
    const std::vector<std::string> listed = folderEntries(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> names = listed;  // selectEntries takes the listing over
        state.ResumeTiming();
        benchmark::DoNotOptimize(selectEntries("C:\\Program Files\\Korvane\\lib", std::move(names), "*.jar"));
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ListingSelectEntries)->RangeMultiplier(10)->Range(1000, 100000)->Complexity()->Unit(benchmark::kMillisecond);

// A pattern with several stars and a class, against the same names: the
// matcher's backtracking on long near-misses.
void ListingSelectEntriesClassPattern(benchmark::State& state) {
    const std::vector<std::string> listed = folderEntries(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> names = listed;
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            selectEntries("C:\\Program Files\\Korvane\\lib", std::move(names), "*[a-k]*-*[0-9]*.jar"));
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ListingSelectEntriesClassPattern)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

void QuoteLongText(benchmark::State& state) {
    const std::string text = mixedText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(quoteText(text));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(QuoteLongText)->RangeMultiplier(4)->Range(kKiB, kMiB)->Complexity();

void TextUtf8ToUtf16(benchmark::State& state) {
    const std::string text = mixedText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(utf8ToUtf16(text));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(TextUtf8ToUtf16)->RangeMultiplier(4)->Range(kKiB, kMiB)->Complexity();

// UTF-16 with surrogate pairs and an unpaired surrogate now and then.
void TextUtf16ToUtf8(benchmark::State& state) {
    std::u16string units = utf8ToUtf16(mixedText(static_cast<std::size_t>(state.range(0))));
    for (std::size_t i = 97; i < units.size(); i += 211) units[i] = u'\xD800';
    for (auto _ : state) benchmark::DoNotOptimize(utf16ToUtf8(units));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(TextUtf16ToUtf8)->RangeMultiplier(4)->Range(kKiB, kMiB)->Complexity();

}  // namespace

BENCHMARK_MAIN();
