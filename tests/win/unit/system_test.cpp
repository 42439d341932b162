// The Windows layer's own calls, against the real system: error texts, the
// environment, the executable's path and the folder listing.

#include "file_system.hpp"
#include "startup.hpp"
#include "system_message.hpp"
#include "wide.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

// The system's own US-English text for a code, whole, without the line
// breaks that end it; empty when the system has none.
std::string systemsOwnText(DWORD code) {
    wchar_t buffer[4096];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0x0409,
                             buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
    while (n > 0 && (buffer[n - 1] == L'\r' || buffer[n - 1] == L'\n')) --n;
    return fromWide(buffer, n);
}

// Against the real system. The arguments of the call (flags, the languages
// in their order, the buffer's size) are checked through the fault seam, by
// the seam's own unit tests and the end-to-end table.
TEST(SystemMessage, IsTheSystemsWholeTextWithoutTrailingLineBreaks) {
    for (const DWORD code : {DWORD{0}, DWORD{ERROR_FILE_NOT_FOUND}, DWORD{ERROR_ACCESS_DENIED},
                             DWORD{ERROR_BAD_EXE_FORMAT}}) {
        const std::string expected = systemsOwnText(code);
        ASSERT_FALSE(expected.empty()) << "the system has no text for " << code;
        EXPECT_EQ(systemMessage(code), expected) << code;
    }
}

// ERROR_BAD_EXE_FORMAT's text names the program as an insert; with no
// arguments to fill it, the insert must come out as the system wrote it.
TEST(SystemMessage, KeepsInsertsAsTheSystemWritesThem) {
    EXPECT_NE(systemMessage(ERROR_BAD_EXE_FORMAT).find("%1"), std::string::npos)
        << systemMessage(ERROR_BAD_EXE_FORMAT);
}

TEST(SystemMessage, FallsBackToTheSignedCodeWhenTheSystemHasNoText) {
    EXPECT_EQ(systemMessage(0x2000FFFF), "winapi error #536936447");
    EXPECT_EQ(systemMessage(0xE000FFFF), "winapi error #-536805377");
}

TEST(SystemMessage, CodeZeroStandsForInvalidArgumentInFailureTexts) {
    EXPECT_EQ(failureMessage(0), "invalid argument");
    EXPECT_EQ(failureMessage(ERROR_FILE_NOT_FOUND), systemMessage(ERROR_FILE_NOT_FOUND));
}

TEST(EnvironmentVariable, IsReadWholeAndTellsUnsetFromEmpty) {
    const std::wstring longValue(5000, L'x');
    ASSERT_TRUE(SetEnvironmentVariableW(L"KORVANE_TEST_LONG", (longValue + L"\u00E9\U0001F600").c_str()));
    EXPECT_EQ(readEnvironmentVariable("korvane_test_long"),
              std::string(5000, 'x') + "\xC3\xA9\xF0\x9F\x98\x80");
    ASSERT_TRUE(SetEnvironmentVariableW(L"KORVANE_TEST_EMPTY", L""));
    EXPECT_EQ(readEnvironmentVariable("KORVANE_TEST_EMPTY"), std::string());
    SetEnvironmentVariableW(L"KORVANE_TEST_UNSET", nullptr);
    EXPECT_EQ(readEnvironmentVariable("KORVANE_TEST_UNSET"), std::nullopt);
}

TEST(EnvironmentVariable, IsReadWholeNearTheLargestValueTheSystemHolds) {
    const std::wstring largest(30000, L'y');
    ASSERT_TRUE(SetEnvironmentVariableW(L"KORVANE_TEST_LARGEST", largest.c_str()));
    const std::optional<std::string> value = readEnvironmentVariable("KORVANE_TEST_LARGEST");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->size(), 30000u);
    EXPECT_EQ(value->find_first_not_of('y'), std::string::npos);
}

TEST(ExecutablePath, IsThisProgramsFullPathInNormalForm) {
    const ExecutablePath path = readExecutablePath();
    ASSERT_TRUE(path.ok) << path.error;
    EXPECT_NE(path.path.find(":\\"), std::string::npos) << path.path;
    EXPECT_EQ(path.path.size() - path.path.rfind("\\korvane_win_tests.exe"), sizeof("\\korvane_win_tests.exe") - 1)
        << path.path;
    EXPECT_EQ(path.path.find('/'), std::string::npos) << path.path;
}

TEST(LauncherArguments, HoldTheProgramNameFirst) {
    const LauncherArguments arguments = readLauncherArguments();
    ASSERT_TRUE(arguments.ok);
    ASSERT_FALSE(arguments.elements.empty());
    EXPECT_NE(arguments.elements[0].find("korvane_win_tests"), std::string::npos) << arguments.elements[0];
}

// A folder of this test's own under the system's temporary folder.
class ListingFolder : public testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1];
        ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
        root_ = std::wstring(temp) + L"korvane [listing] " + std::to_wstring(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
    }
    void TearDown() override {
        for (const auto& name : created_) {
            const std::wstring path = root_ + L"\\" + name;
            if (!DeleteFileW(path.c_str())) RemoveDirectoryW(path.c_str());
        }
        RemoveDirectoryW(root_.c_str());
    }
    void addFile(const std::wstring& name) {
        const std::wstring path = root_ + L"\\" + name;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
        created_.push_back(name);
    }
    void addFolder(const std::wstring& name) {
        ASSERT_TRUE(CreateDirectoryW((root_ + L"\\" + name).c_str(), nullptr));
        created_.push_back(name);
    }
    std::string root() const { return fromWide(root_); }

    std::wstring root_;
    std::vector<std::wstring> created_;
};

TEST_F(ListingFolder, ListsMatchingEntriesOfAnyKindInByteOrder) {
    addFile(L"b.jar");
    addFile(L"C.jar");
    addFile(L"a.JAR");
    addFile(L"notes.txt");
    addFolder(L"plugins.jar");
    addFile(L"\u00E9.jar");
    // The folder's path holds "[" and "]", which are no pattern there.
    const std::string folder = root();
    const std::vector<std::string> expected{folder + "\\C.jar", folder + "\\b.jar", folder + "\\plugins.jar",
                                            folder + "\\\xC3\xA9.jar"};
    EXPECT_EQ(listEntries(folder + "\\*.jar"), expected);
}

TEST_F(ListingFolder, GivesNothingForAMissingFolderOrAFile) {
    addFile(L"lib");
    EXPECT_TRUE(listEntries(root() + "\\lib\\*.jar").empty());
    EXPECT_TRUE(listEntries(root() + "\\missing\\*.jar").empty());
    EXPECT_TRUE(listEntries(root() + "\\*.none").empty());
}

}  // namespace
}  // namespace korvane
