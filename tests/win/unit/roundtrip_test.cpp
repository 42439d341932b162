// The Java command line read back by the real Windows parsers: every element,
// whatever it holds, must come back exactly as the launcher composed it.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <random>
#include <string>
#include <vector>

#include "cmdline.hpp"
#include "wide.hpp"

namespace korvane {
namespace {

using ArgumentList = std::vector<std::string>;

// Fixed seed, so every run draws the same lists; it is printed with the count, and the C runtime
// test seeds with kSeed + 1 so the two tests check different lists.
constexpr std::uint32_t kSeed = 0x4B6F7276;
constexpr int kRandomLists = 100000;

// Separates argument lists sharing one command line; U+E000 is never
// generated, so no element can equal it.
const std::string kMarker = "\xEE\x80\x80next";

// Keeps each echo command line clear of CreateProcessW's 32767-unit limit.
constexpr std::size_t kCommandLineBudget = 30000;

// Copies the units up to the terminating NUL, which argumentFromUnits takes as UTF-16; this relies
// on wchar_t being 16 bits, as it is on Windows.
std::u16string unitsOf(const wchar_t* text) { return std::u16string(text, text + std::wcslen(text)); }

// Random argument lists whose elements mix everything the encoding acts on
// with what it must leave alone; element 0 is a program path.
class ListGenerator {
public:
    // The same seed always yields the same sequence of lists.
    explicit ListGenerator(std::uint32_t seed) : random_(seed) {}

    ArgumentList next() {
        // A program path, then 0 to 8 further elements, since below(9) yields 0..8.
        ArgumentList list{programPath()};
        for (int n = below(9); n > 0; --n) list.push_back(element());
        return list;
    }

private:
    // Uniform in 0..bound-1, so bound must be at least 1.
    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random_); }

    template <std::size_t N>
    const char* oneOf(const char* const (&choices)[N]) {
        return choices[below(static_cast<int>(N))];
    }

    std::string programPath() {
        static const char* const kNames[] = {"App", "Program Files", "Demo App", "x", "jre ", " lead",
                                             "\u00E9t\u00E9", "\u4E2D\u6587", "\U0001F600", "a\tb",
                                             "\u00A0", "1.0", "%TEMP%", "a&b"};
        // A drive, then 1 to 3 folders of 1 or 2 names run together, e.g. "C:" then "\App" + "x",
        // ending "\jre\bin\javaw.exe"; the names bring in spaces, a tab, non-ASCII, "%" and "&".
        std::string path = oneOf({"D:", "C:", "E:"});
        for (int n = 1 + below(3); n > 0; --n) {
            path += '\\';
            for (int k = 1 + below(2); k > 0; --k) path += oneOf(kNames);
        }
        return path + "\\jre\\bin\\javaw.exe";
    }

    std::string element() {
        static const char* const kPlain[] = {"a", "Q", "7", "-", ".", ":", "/", "=", "*", "?", "%PATH%",
                                             "^", "&", "|", "<", ">", "'", "(", ")", "{}", "!"};
        static const char* const kBlank[] = {" ", "\t", "  ", " \t "};
        static const char* const kForeign[] = {"\u00E9", "\u20AC", "\u00A0", "\u3000", "\u00DF", "\u0416",
                                               "\u4E2D", "\uFFFD", "\uFEFF", "\u200B"};
        static const char* const kAstral[] = {"\U0001F600", "\U0001D11E", "\U00010000", "\U0010FFFD"};
        static const char* const kControl[] = {"\x01", "\x07", "\n", "\r", "\r\n", "\x0B", "\x0C", "\x1B",
                                               "\x1F", "\x7F", "\u0085"};
        // One element in ten is empty, which must come back as an empty element rather than
        // vanish.
        if (below(10) == 0) return {};
        std::string text;
        // Each element has 1 to 12 pieces; cases 3 and 4 add runs of 1 to 6 backslashes, bare or
        // before a quote, which is where the two parsers' backslash rules apply.
        for (int n = 1 + below(12); n > 0; --n) {
            switch (below(8)) {
                case 0: text += oneOf(kPlain); break;
                case 1: text += oneOf(kBlank); break;
                case 2: text += '"'; break;
                case 3: text += std::string(static_cast<std::size_t>(1 + below(6)), '\\'); break;
                case 4: text += std::string(static_cast<std::size_t>(1 + below(6)), '\\') + '"'; break;
                case 5: text += oneOf(kForeign); break;
                case 6: text += oneOf(kAstral); break;
                default: text += oneOf(kControl); break;
            }
        }
        return text;
    }

    std::mt19937 random_;
};

// The launcher's conversion at both ends: toWide before the system sees the
// line, argumentFromUnits for each element the system gives back.
ArgumentList splitWithShell(const std::string& commandLine) {
    const std::wstring wide = toWide(commandLine);
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(wide.c_str(), &count);
    // A null argv records a non-fatal failure and returns an empty list, so the caller's
    // comparison fails as well.
    if (argv == nullptr) {
        ADD_FAILURE() << "CommandLineToArgvW failed with error " << GetLastError();
        return {};
    }
    ArgumentList elements;
    for (int i = 0; i < count; ++i) elements.push_back(argumentFromUnits(unitsOf(argv[i])));
    LocalFree(argv);
    return elements;
}

std::wstring argvEchoPath() {
    // The echo is looked for beside this test's own executable; if GetModuleFileNameW fails the
    // length is 0, and only the bare file name is returned.
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"korvane_argv_echo.exe";
}

// Starts the echo with the command line and returns the argv its C runtime
// made of it, each element converted as the launcher converts its own.
ArgumentList splitWithRuntime(const std::wstring& echo, const std::string& commandLine) {
    // CreateProcessW takes a writable command line, so a copy is passed rather than a const
    // buffer.
    std::wstring buffer = toWide(commandLine);  // CreateProcessW may write into it
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        ADD_FAILURE() << "CreatePipe failed with error " << GetLastError();
        return {};
    }
    // Only the write end goes to the echo; the read end stays with this process.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    PROCESS_INFORMATION process{};
    // Handles are inherited so the echo writes its report into the pipe; DETACHED_PROCESS starts
    // it without a console.
    const BOOL started = CreateProcessW(echo.c_str(), buffer.data(), nullptr, nullptr, TRUE,
                                        DETACHED_PROCESS, nullptr, nullptr, &startup, &process);
    // Saved at once, before CloseHandle can overwrite the last error.
    const DWORD startError = GetLastError();
    CloseHandle(writeEnd);  // so the read ends when the echo's copy closes
    if (!started) {
        CloseHandle(readEnd);
        ADD_FAILURE() << "cannot start the echo, error " << startError;
        return {};
    }
    CloseHandle(process.hThread);

    std::vector<unsigned char> output;
    unsigned char chunk[65536];
    DWORD got = 0;
    // The loop ends when ReadFile fails or returns 0 bytes, which needs every write end closed,
    // this process's own included.
    while (ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        output.insert(output.end(), chunk, chunk + got);
    }
    CloseHandle(readEnd);
    WaitForSingleObject(process.hProcess, INFINITE);
    // Starts at 1 so a failing GetExitCodeProcess also fails the expectation.
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    EXPECT_EQ(exitCode, 0u);

    std::size_t at = 0;
    bool truncated = false;
    // The report is a uint32 count, then per element a uint32 length and that many UTF-16 units,
    // copied in this machine's byte order; a short read sets truncated instead of running past the
    // end, and at never exceeds output.size(), so the subtraction cannot wrap.
    auto take = [&](void* into, std::size_t size) {
        if (output.size() - at < size) {
            truncated = true;
            return;
        }
        std::memcpy(into, output.data() + at, size);
        at += size;
    };
    std::uint32_t count = 0;
    take(&count, sizeof count);
    ArgumentList elements;
    for (std::uint32_t i = 0; i < count && !truncated; ++i) {
        std::uint32_t length = 0;
        take(&length, sizeof length);
        // Dividing the remaining bytes, rather than multiplying length, keeps a huge length from
        // overflowing before it is rejected.
        if (truncated || (output.size() - at) / sizeof(char16_t) < length) {
            truncated = true;
            break;
        }
        std::u16string units(length, u'\0');
        take(units.data(), units.size() * sizeof(char16_t));
        elements.push_back(argumentFromUnits(units));
    }
    EXPECT_FALSE(truncated) << "the echo's report is cut short";
    // Bytes left over mean the echo reported more than its count of elements.
    EXPECT_EQ(at, output.size()) << "the echo's report has bytes left over";
    return elements;
}

// One readable list whose encoded forms exercise every rule, so a fault shows
// here before the random lists bury it.
const ArgumentList kHandPicked{
    R"(D:\Program Files\Demo App\jre\bin\javaw.exe)",
    "-server", R"(D:\Data Files\)", R"(D:\Data Files\\)", R"(D:\Data\)", R"(\\)", R"(a"b)", R"(")",
    R"(a\\"b)", R"(say \\"hi)", R"(say "hi")", R"("a b")", R"(x y\")", "", " ", "a\tb", "a\nb",
    "a\u00A0b", R"("")", R"(\"\")", R"(""")", "\t", R"(\ \)", R"( \\\" )", "", "\U0001F600 \""};

TEST(CommandLineRoundTrip, HandPickedElementsThroughCommandLineToArgvW) {
    // The encoded line must split back into exactly the composed elements, empty ones and the
    // program path included.
    EXPECT_EQ(splitWithShell(buildCommandLine(kHandPicked)), kHandPicked);
}

TEST(CommandLineRoundTrip, HandPickedElementsThroughTheCRuntime) {
    EXPECT_EQ(splitWithRuntime(argvEchoPath(), buildCommandLine(kHandPicked)), kHandPicked);
}

TEST(CommandLineRoundTrip, RandomListsThroughCommandLineToArgvW) {
    std::printf("seed %u, %d lists\n", static_cast<unsigned>(kSeed), kRandomLists);
    ListGenerator generator(kSeed);
    for (int i = 0; i < kRandomLists; ++i) {
        const ArgumentList list = generator.next();
        const std::string commandLine = buildCommandLine(list);
        // Stops at the first mismatch, printing the list's index and its command line.
        ASSERT_EQ(splitWithShell(commandLine), list) << "list " << i << ", command line: " << commandLine;
    }
}

// Many lists share one command line, separated by the marker, so that a few
// hundred starts of the echo cover them all.
TEST(CommandLineRoundTrip, RandomListsThroughTheCRuntime) {
    const std::wstring echo = argvEchoPath();
    ASSERT_NE(GetFileAttributesW(echo.c_str()), INVALID_FILE_ATTRIBUTES) << "korvane_argv_echo.exe is not built";
    std::printf("seed %u, %d lists\n", static_cast<unsigned>(kSeed + 1), kRandomLists);
    ListGenerator generator(kSeed + 1);
    int done = 0;
    int starts = 0;
    // The list made but not yet placed; one that does not fit the current batch opens the next
    // one.
    ArgumentList pending = generator.next();
    while (done < kRandomLists) {
        std::vector<ArgumentList> batch;
        std::string commandLine;
        std::size_t units = 0;
        while (done + static_cast<int>(batch.size()) < kRandomLists) {
            // Each list after the first in a batch is preceded by the encoded marker; the first
            // list's program path becomes the echo's argv[0].
            const std::string encoded = (batch.empty() ? "" : encodeArgument(kMarker) + " ") + buildCommandLine(pending);
            // The extra unit pays for the joining space, or for the terminating NUL after the last
            // list.
            const std::size_t more = toWide(encoded).size() + 1;
            // A batch always takes at least one list even past the budget, so an oversized single
            // list reaches the ASSERT_LT below instead of looping forever.
            if (!batch.empty() && units + more > kCommandLineBudget) break;
            if (!commandLine.empty()) commandLine += ' ';
            commandLine += encoded;
            units += more;
            batch.push_back(pending);
            pending = generator.next();
        }
        ASSERT_LT(units, 32767u);

        const ArgumentList echoed = splitWithRuntime(echo, commandLine);
        ++starts;
        // One list to start, and each marker opens another: a batch of 3 lists carries 2 markers
        // and splits back into 3.
        std::vector<ArgumentList> lists(1);
        for (const auto& element : echoed) {
            if (element == kMarker) {
                lists.emplace_back();
            } else {
                lists.back().push_back(element);
            }
        }
        ASSERT_EQ(lists.size(), batch.size()) << "command line: " << commandLine;
        for (std::size_t k = 0; k < batch.size(); ++k) {
            ASSERT_EQ(lists[k], batch[k]) << "list " << done + static_cast<int>(k) << ", encoded: "
                                          << buildCommandLine(batch[k]);
        }
        // Lists are counted by batch, so done can reach kRandomLists exactly and the outer loop
        // then ends.
        done += static_cast<int>(batch.size());
    }
    std::printf("%d lists in %d starts of the echo\n", done, starts);
}

}  // namespace
}  // namespace korvane
