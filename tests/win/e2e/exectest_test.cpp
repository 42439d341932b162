// Which file the launcher starts for the Java runtime: javaw.exe itself, or
// javaw.exe with one of PATHEXT's extensions appended, looked for only beside
// it; and what the box says when none is there.
#include "bench.hpp"
#include "standin_format.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cwctype>
#include <optional>

namespace korvane::e2e {
namespace {

const std::wstring kInstall = LR"(D:\App)";
const std::wstring kNotFound = LR"(exec: "D:\\App\\jre\\bin\\javaw.exe": file does not exist)";

// The environment with every `name` entry removed (the system matches
// variable names without regard to case) and name=value appended when a value
// is given. Entries that begin with "=" are the per-drive folders, never a
// variable of this name.
std::vector<std::wstring> withVariable(std::vector<std::wstring> entries, const std::wstring& name,
                                       const std::optional<std::wstring>& value) {
    std::erase_if(entries, [&](const std::wstring& entry) {
        if (entry.size() <= name.size() || entry[name.size()] != L'=') return false;
        for (std::size_t i = 0; i < name.size(); ++i)
            if (std::towupper(entry[i]) != std::towupper(name[i])) return false;
        return true;
    });
    if (value) entries.push_back(name + L"=" + *value);
    return entries;
}

// A launch whose environment holds PATHEXT only as given (nullopt: unset).
LaunchRequest requestWithPathext(const Installation& install, const std::optional<std::wstring>& pathext) {
    LaunchRequest request = launchRequestFor(install);
    request.environment = withVariable(request.environment, L"PATHEXT", pathext);
    return request;
}

// The text of an error code as the launcher is to word it: US English first,
// then the system's default language, trailing line breaks removed.
std::wstring systemMessageOf(DWORD code) {
    constexpr DWORD kFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_IGNORE_INSERTS;
    wchar_t buffer[300];
    for (const DWORD language : {0x0409u, 0u}) {
        DWORD n = FormatMessageW(kFlags, nullptr, code, language, buffer, 300, nullptr);
        if (n == 0) continue;
        while (n > 0 && (buffer[n - 1] == L'\r' || buffer[n - 1] == L'\n')) --n;
        return std::wstring(buffer, n);
    }
    return L"winapi error #" + std::to_wstring(static_cast<std::int32_t>(code));
}

// The box of a failed launch: caption, text, status 1.
void expectBox(const Outcome& outcome, const std::wstring& text) {
    ASSERT_FALSE(outcome.hung) << "the launcher did not end";
    ASSERT_TRUE(outcome.boxShown) << "no box; the launcher ended with " << outcome.exitStatus;
    EXPECT_EQ(outcome.box.caption, L"Korvane");
    EXPECT_EQ(outcome.box.text, text);
    EXPECT_EQ(outcome.exitStatus, 1u);
}

// ---- Candidates and their order ------------------------------------------------

struct ExecCase {
    const char* name;
    std::optional<std::wstring> pathext;  // nullopt: not in the environment
    std::vector<std::wstring> standins;   // copies of the stand-in in jre\bin, by file name
    bool runtimeIsFolder;                 // jre\bin\javaw.exe is a folder
    // The file started, or empty when the launch fails ...
    std::wstring started;
    // ... with this box text, or, when empty, with the attribute query's
    // failure for javaw.exe itself.
    std::wstring failure;
};
void PrintTo(const ExecCase& c, std::ostream* os) { *os << c.name; }

class ExecutableTest : public testing::TestWithParam<ExecCase> {};

TEST_P(ExecutableTest, StartsTheFirstCandidateThatIsAFile) {
    const auto& c = GetParam();
    Installation install(kInstall);
    install.addJars({L"a.jar"});
    if (c.runtimeIsFolder) install.makeRuntimeFolder();
    for (const auto& name : c.standins) install.installStandin(name);
    ASSERT_FALSE(HasFatalFailure());
    const Outcome outcome = runLaunch(requestWithPathext(install, c.pathext));
    const auto record = readStandinRecord(install.recordPath());

    if (!c.started.empty()) {
        ASSERT_FALSE(outcome.hung) << "the launcher did not end";
        EXPECT_FALSE(outcome.boxShown) << "unexpected box: " << narrow(outcome.box.text);
        EXPECT_EQ(outcome.exitStatus, 0u);
        ASSERT_TRUE(record.has_value()) << "no stand-in ran";
        EXPECT_EQ(record->modulePath, install.runtimeFolder() + L"\\" + c.started);
        // Whichever file is started, the command line names javaw.exe.
        ASSERT_TRUE(record->splitOk);
        ASSERT_FALSE(record->argv.empty());
        EXPECT_EQ(record->argv[0], install.runtimePath());
        // The launcher handed on its environment, so the stand-in's shows
        // what PATHEXT the launcher had.
        std::vector<std::wstring> pathext;
        for (const auto& entry : record->environment)
            if (_wcsnicmp(entry.c_str(), L"PATHEXT=", 8) == 0) pathext.push_back(entry);
        std::vector<std::wstring> given;
        if (c.pathext) given.push_back(L"PATHEXT=" + *c.pathext);
        EXPECT_EQ(pathext, given);
        return;
    }

    std::wstring text = c.failure;
    if (text.empty()) {
        // Only javaw.exe itself was examined, and the system's own answer for
        // it is reported.
        WIN32_FILE_ATTRIBUTE_DATA data;
        SetLastError(0);
        ASSERT_FALSE(GetFileAttributesExW(install.runtimePath().c_str(), GetFileExInfoStandard, &data));
        const DWORD code = GetLastError();
        text = LR"(exec: "D:\\App\\jre\\bin\\javaw.exe": GetFileAttributesEx D:\App\jre\bin\javaw.exe: )" +
               systemMessageOf(code);
        std::printf("[ system   ] error %lu: %s\n", static_cast<unsigned long>(code),
                    narrow(outcome.box.text).c_str());
    }
    expectBox(outcome, text);
    EXPECT_FALSE(record.has_value()) << "a stand-in ran: " << narrow(record->modulePath);
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, ExecutableTest,
    testing::Values(
        // The default list is .com, .exe, .bat, .cmd, also for an empty value.
        ExecCase{"UnsetComBeforeExe", std::nullopt, {L"javaw.exe.com", L"javaw.exe.exe"}, false, L"javaw.exe.com", {}},
        ExecCase{"EmptyComBeforeExe", L"", {L"javaw.exe.com", L"javaw.exe.exe"}, false, L"javaw.exe.com", {}},
        ExecCase{"UnsetFindsExe", std::nullopt, {L"javaw.exe.exe"}, false, L"javaw.exe.exe", {}},
        ExecCase{"EmptyFindsExe", L"", {L"javaw.exe.exe"}, false, L"javaw.exe.exe", {}},
        // A set value replaces the default list, in its own order.
        ExecCase{"ListOrderExeBeforeCom", L".EXE;.COM", {L"javaw.exe.com", L"javaw.exe.exe"}, false,
                 L"javaw.exe.exe", {}},
        ExecCase{"SetValueReplacesTheDefault", L".BAT", {L"javaw.exe.exe"}, false, {}, kNotFound},
        // Entries are lower-cased; the system names a started module by the
        // path it was started from, not by the name on disk.
        ExecCase{"EntryLowerCased", L".EXE", {L"javaw.exe.EXE"}, false, L"javaw.exe.exe", {}},
        ExecCase{"EntryLowerCasedBeyondAscii", L".\u00C9XE", {L"javaw.exe.\u00C9XE"}, false,
                 L"javaw.exe.\u00E9xe", {}},
        // "EXE" is ".exe" and nothing else.
        ExecCase{"EntryWithoutDot", L"EXE", {L"javaw.exe.com", L"javaw.exe.exe"}, false, L"javaw.exe.exe", {}},
        // " .COM" keeps its space: ". .com" is appended, not ".com".
        ExecCase{"SpaceKeptInEntry", L".EXE; .COM", {L"javaw.exe.com", L"javaw.exe. .com"}, false,
                 L"javaw.exe. .com", {}},
        ExecCase{"SpaceKeptPlainComNotFound", L".EXE; .COM", {L"javaw.exe.com"}, false, {}, kNotFound},
        // javaw.exe itself, when a file, is taken before any candidate.
        ExecCase{"RuntimeItselfFirst", L".COM", {L"javaw.exe", L"javaw.exe.com"}, false, L"javaw.exe", {}},
        // A folder named javaw.exe is passed over.
        ExecCase{"FolderPassedOver", std::nullopt, {L"javaw.exe.exe"}, true, L"javaw.exe.exe", {}},
        // Nothing but ";": only javaw.exe itself is examined, and its own
        // cause is reported.
        ExecCase{"SemicolonPresent", L";", {L"javaw.exe"}, false, L"javaw.exe", {}},
        ExecCase{"SemicolonMissing", L";", {}, false, {}, {}},
        ExecCase{"SemicolonsMissingCandidateIgnored", L";;", {L"javaw.exe.exe"}, false, {}, {}},
        ExecCase{"SemicolonFolder", L";", {L"javaw.exe.exe"}, true, {},
                 LR"(exec: "D:\\App\\jre\\bin\\javaw.exe": permission denied)"}),
    caseName<ExecCase>);

// ---- Batch files ---------------------------------------------------------------

struct BatchCase {
    const char* name;
    std::optional<std::wstring> pathext;
    std::wstring chosen;  // "bat" or "cmd"
};
void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class BatchRuntime : public testing::TestWithParam<BatchCase> {};

// The system starts a batch file as "%COMSPEC% /c" with the command line
// alone, and cmd.exe then picks the batch file by its own reading of PATHEXT;
// so the file that ran does not show the launcher's choice. A COMSPEC (read
// from the launcher's environment) that names no program makes the start fail
// instead, and the failure text names the launcher's tested path.
TEST_P(BatchRuntime, EarlierInTheListIsStarted) {
    const auto& c = GetParam();
    Installation install(kInstall);
    install.addJars({L"a.jar"});
    makeFolders(install.runtimeFolder());
    for (const char* kind : {"bat", "cmd"})
        writeFile(install.runtimeFolder() + L"\\javaw.exe." + std::wstring(kind, kind + 3),
                  std::string("@echo ") + kind + ">\"%~dp0chosen.txt\"\r\n@exit 0\r\n");
    ASSERT_FALSE(HasFatalFailure());

    LaunchRequest request = requestWithPathext(install, c.pathext);
    request.environment = withVariable(request.environment, L"COMSPEC", LR"(D:\NoShell\cmd.exe)");
    const Outcome failed = runLaunch(request);
    ASSERT_TRUE(failed.boxShown) << "the launcher ended with " << failed.exitStatus;
    const std::wstring prefix = L"fork/exec " + install.runtimePath() + L"." + c.chosen + L": ";
    std::printf("[ system   ] %s\n", narrow(failed.box.text).c_str());
    EXPECT_EQ(failed.box.text.substr(0, prefix.size()), prefix);
    EXPECT_GT(failed.box.text.size(), prefix.size()) << "no system message";
    EXPECT_EQ(failed.exitStatus, 1u);

    // With the system's shell a batch runtime runs, and the launch ends as
    // it does.
    const Outcome ran = runLaunch(requestWithPathext(install, c.pathext));
    ASSERT_FALSE(ran.hung);
    EXPECT_FALSE(ran.boxShown) << "unexpected box: " << narrow(ran.box.text);
    EXPECT_EQ(ran.exitStatus, 0u);
    HANDLE file = CreateFileW((install.runtimeFolder() + L"\\chosen.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "no batch file ran";
    char bytes[16] = {};
    DWORD got = 0;
    ReadFile(file, bytes, sizeof bytes - 1, &got, nullptr);
    CloseHandle(file);
    EXPECT_EQ(std::string(bytes, got).substr(0, 3), narrow(c.chosen));
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, BatchRuntime,
                         testing::Values(BatchCase{"UnsetBatFirst", std::nullopt, L"bat"},
                                         BatchCase{"CmdBeforeBat", L".CMD;.BAT", L"cmd"}),
                         caseName<BatchCase>);

// ---- No search beyond the installation -----------------------------------------

// A javaw.exe in the current folder or in a folder of PATH is never used.
TEST(ExecutableSearch, NeitherCurrentFolderNorPath) {
    Installation install(kInstall);
    install.addJars({L"a.jar"});
    makeFolders(install.runtimeFolder());
    ScratchFolder work(LR"(E:\Work)");
    ScratchFolder bin(LR"(E:\Bin)");
    for (const auto* folder : {&work, &bin}) copyFileTo(benchPrograms().standin, folder->path() + L"\\javaw.exe");
    ASSERT_FALSE(HasFatalFailure());

    LaunchRequest request = launchRequestFor(install, L"", work.path());
    std::wstring path = bin.path();
    for (const auto& entry : request.environment)
        if (entry.size() > 5 && _wcsnicmp(entry.c_str(), L"PATH=", 5) == 0) path += L";" + entry.substr(5);
    request.environment = withVariable(request.environment, L"PATH", path);
    request.environment = withVariable(request.environment, L"PATHEXT", std::nullopt);

    expectBox(runLaunch(request), kNotFound);
    for (const auto* folder : {&work, &bin})
        EXPECT_FALSE(readStandinRecord(folder->path() + L"\\" + standin::kRecordFileName).has_value())
            << "the javaw.exe in " << narrow(folder->path()) << " ran";
}

}  // namespace
}  // namespace korvane::e2e
