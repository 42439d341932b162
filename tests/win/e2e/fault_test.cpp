// Failures a healthy system does not produce, made on purpose: the
// launcher's test build (same sources, its system calls routed through the
// fault seam) is told which calls fail, and each case checks the box, the
// exit status and the seam's record of every call in order.
#include "bench.hpp"

#include "../seam/seam_log.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane::e2e {
namespace {

// ---- The seam's record -------------------------------------------------------

using seam::SeamEvent;
using seam::readSeamLog;

// The record told as one line per call, handles named after where they came
// from: NUL1 to NUL3 in the order opened, COPY1 to COPY3 in the order made,
// PROCESS and THREAD. A handle of unknown origin keeps its value, so that it
// stands out.
std::vector<std::string> storyOf(const std::vector<SeamEvent>& events) {
    std::map<std::string, std::string> names;
    int nulOpened = 0;
    int copiesMade = 0;
    auto name = [&](const std::string& handle) {
        const auto it = names.find(handle);
        return it == names.end() ? handle : it->second;
    };
    std::vector<std::string> story;
    for (const auto& e : events) {
        std::string line = e.call;
        const std::string failure = e.failed ? " fail " + e.result("error") : "";
        if (e.call == "CommandLineToArgvW") {
            line += failure;
        } else if (e.call == "GetModuleFileNameW") {
            line += " " + e.arg("size");
            if (e.failed) line += failure;
            else if (e.result("count") == e.arg("size")) line += " cut";
        } else if (e.call == "GetEnvironmentVariableW") {
            line += " " + e.arg("name") + " " + e.arg("size");
            if (e.failed) line += failure;
            else if (e.result("count") == e.arg("size")) line += " cut";
        } else if (e.call == "GetFileAttributesExW") {
            line += " " + e.arg("name") + failure;
        } else if (e.call == "CreateFileW") {
            const std::string& access = e.arg("access");
            line += " " + e.arg("name") + " " +
                    (access == "0x80000000" ? "read" : access == "0x40000000" ? "write" : access);
            if (e.failed) {
                line += failure;
            } else {
                names[e.result("handle")] = "NUL" + std::to_string(++nulOpened);
                line += " -> " + name(e.result("handle"));
            }
        } else if (e.call == "DuplicateHandle") {
            line += " " + name(e.arg("source"));
            if (e.failed) {
                line += failure;
            } else {
                names[e.result("handle")] = "COPY" + std::to_string(++copiesMade);
                line += " -> " + name(e.result("handle"));
            }
        } else if (e.call == "CreateProcessW") {
            line += " " + e.arg("application");
            if (e.failed) {
                line += failure;
            } else {
                names[e.result("process")] = "PROCESS";
                names[e.result("thread")] = "THREAD";
                line += " -> PROCESS THREAD";
            }
        } else if (e.call == "CloseHandle" || e.call == "GetProcessTimes") {
            line += " " + name(e.arg("handle")) + failure;
        } else if (e.call == "WaitForSingleObject") {
            line += " " + name(e.arg("handle")) + (e.failed ? failure : " -> " + e.result("result"));
        } else if (e.call == "GetExitCodeProcess") {
            line += " " + name(e.arg("handle")) + (e.failed ? failure : " -> " + e.result("code"));
        } else if (e.call == "FormatMessageW") {
            line += " " + e.arg("id") + " " + e.arg("language") + failure;
        } else if (e.call == "MessageBoxW") {
            line += " -> " + e.result("result");
        } else {
            line = e.raw;
        }
        story.push_back(line);
    }
    return story;
}

// What every call of these kinds is always given, whatever the case.
void expectFixedArguments(const std::vector<SeamEvent>& events, const std::wstring& boxText) {
    for (const auto& e : events) {
        SCOPED_TRACE(e.raw);
        if (e.call == "FormatMessageW") {
            // From the system's table, inserts left as they are, into our
            // own buffer of 300 units.
            EXPECT_EQ(e.arg("flags"), "0x3200");
            EXPECT_EQ(e.arg("source"), "0");
            EXPECT_EQ(e.arg("size"), "300");
            EXPECT_EQ(e.arg("arguments"), "0");
        } else if (e.call == "MessageBoxW") {
            EXPECT_EQ(e.arg("owner"), "0");
            EXPECT_EQ(e.arg("text"), narrow(boxText));
            EXPECT_EQ(e.arg("caption"), "Korvane");
            EXPECT_EQ(e.arg("style"), "0x0");
        } else if (e.call == "CreateFileW") {
            EXPECT_EQ(e.arg("share"), "0x3");
            EXPECT_EQ(e.arg("security"), "0");
            EXPECT_EQ(e.arg("disposition"), "3");
            EXPECT_EQ(e.arg("flags"), "0x80");
            EXPECT_EQ(e.arg("template"), "0");
        } else if (e.call == "DuplicateHandle") {
            EXPECT_EQ(e.arg("from"), "self");
            EXPECT_EQ(e.arg("to"), "self");
            EXPECT_EQ(e.arg("access"), "0x0");
            EXPECT_EQ(e.arg("inherit"), "1");
            EXPECT_EQ(e.arg("options"), "0x2");
        } else if (e.call == "WaitForSingleObject") {
            EXPECT_EQ(e.arg("timeout"), "0xffffffff");
        }
    }
}

// The system's own text for a code, as this driver gets it.
std::wstring systemText(DWORD code) {
    wchar_t buffer[4096];
    for (const DWORD language : {DWORD{0x0409}, DWORD{0}}) {
        DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, language,
                                 buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
        while (n > 0 && (buffer[n - 1] == L'\r' || buffer[n - 1] == L'\n')) --n;
        if (n > 0) return std::wstring(buffer, n);
    }
    ADD_FAILURE() << "the system has no text for " << code;
    return L"<no text for " + std::to_wstring(code) + L">";
}

// ---- The cases -----------------------------------------------------------------

using Story = std::vector<std::string>;

Story operator+(Story a, const Story& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

enum class Setup {
    NoJars,              // no folder lib
    Runs,                // the stand-in, ending with 0
    RunsFromExtension,   // the stand-in found as javaw.exe.com
    NoRuntime,           // a.jar, but no folder jre
    Held,                // the stand-in, held running until the test ends
};

struct FaultCase {
    const char* name;
    Setup setup;
    std::wstring faults;  // the seam's selection
    bool boxShown;
    std::wstring boxText;  // followed by the system's text of `messageOf`
    std::optional<DWORD> messageOf;
    Story story;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

const std::string kRuntime = R"(D:\App\jre\bin\javaw.exe)";
const std::wstring kStartFailure = LR"(fork/exec D:\App\jre\bin\javaw.exe: )";
const std::wstring kStartFailureFromExtension = LR"(fork/exec D:\App\jre\bin\javaw.exe.com: )";

const Story kArguments = {"CommandLineToArgvW"};
const Story kPathRead = {"GetModuleFileNameW 260"};
const Story kLibListed = {R"(GetFileAttributesExW D:\App\lib)"};
const Story kPathExtRead = {"GetEnvironmentVariableW PATHEXT 64"};
const Story kRuntimeFound = kPathExtRead + Story{"GetFileAttributesExW " + kRuntime};
const Story kRuntimeFoundByExtension = kPathExtRead + Story{"GetFileAttributesExW " + kRuntime + " fail 2",
                                                            "GetFileAttributesExW " + kRuntime + ".com"};
const Story kUpToTheRuntime = kArguments + kPathRead + kLibListed;
const Story kNulOpened = {"CreateFileW NUL read -> NUL1", "CreateFileW NUL write -> NUL2",
                          "CreateFileW NUL write -> NUL3"};
const Story kNulClosed = {"CloseHandle NUL1", "CloseHandle NUL2", "CloseHandle NUL3"};
const Story kCopied = {"DuplicateHandle NUL1 -> COPY1", "DuplicateHandle NUL2 -> COPY2",
                       "DuplicateHandle NUL3 -> COPY3"};
const Story kCopiesClosed = {"CloseHandle COPY3", "CloseHandle COPY2", "CloseHandle COPY1"};
const Story kStarted = kUpToTheRuntime + kRuntimeFound + kNulOpened + kCopied +
                       Story{"CreateProcessW " + kRuntime + " -> PROCESS THREAD", "CloseHandle THREAD"} +
                       kCopiesClosed + kNulClosed;
const Story kEnded = kStarted + Story{"WaitForSingleObject PROCESS -> 0x0"};
const Story kExitCodeRead = kEnded + Story{"GetExitCodeProcess PROCESS -> 0x0"};
const Story kBox = {"MessageBoxW -> 1"};

Story messageOf(const std::string& id) { return {"FormatMessageW " + id + " 0x409"}; }

// The message tests go through a failed exit-code query whose code no
// system has a text for, so every text shown is the seam's.
const std::wstring kQueryFails = L"GetExitCodeProcess=fail:0xE0001002";
const std::wstring kQueryFailure = L"GetExitCodeProcess: ";
const std::string kQueryCode = "0xe0001002";

class InjectedFault : public testing::TestWithParam<FaultCase> {};

TEST_P(InjectedFault, ShowsItsTextEndsWithOneAndCallsInOrder) {
    const auto& c = GetParam();
    const std::wstring faultLauncher = benchPrograms().faultLauncher;
    ASSERT_FALSE(faultLauncher.empty()) << "the driver needs --fault-launcher PATH";

    Installation install(LR"(D:\App)");
    ASSERT_FALSE(HasFatalFailure());
    copyFileTo(faultLauncher, install.launcherPath());
    if (c.setup != Setup::NoJars) install.addJars({L"a.jar"});
    if (c.setup == Setup::RunsFromExtension) install.installStandin(L"javaw.exe.com");
    if (c.setup == Setup::Runs || c.setup == Setup::Held) install.installStandin();
    ASSERT_FALSE(HasFatalFailure());

    const std::wstring logPath = LR"(D:\seam.log)";
    DeleteFileW(logPath.c_str());
    LaunchRequest request = launchRequestFor(install);
    std::erase_if(request.environment, [](const std::wstring& entry) {
        return _wcsnicmp(entry.c_str(), L"PATHEXT=", 8) == 0 || _wcsnicmp(entry.c_str(), L"KORVANE_FAULT", 13) == 0;
    });
    request.environment.push_back(L"PATHEXT=.com");
    request.environment.push_back(L"KORVANE_FAULTS=" + c.faults);
    request.environment.push_back(L"KORVANE_FAULT_LOG=" + logPath);

    std::optional<HeldStandin> held;
    Outcome outcome;
    if (c.setup == Setup::Held) {
        held.emplace(install);
        ASSERT_FALSE(HasFatalFailure());
        outcome = runToEnd(held->start(request));
    } else {
        outcome = runLaunch(request);
    }

    const std::wstring expectedText = c.boxText + (c.messageOf ? systemText(*c.messageOf) : L"");
    ASSERT_FALSE(outcome.hung) << "the launcher did not end";
    EXPECT_EQ(outcome.boxShown, c.boxShown);
    if (outcome.boxShown) {
        EXPECT_EQ(outcome.box.text, expectedText);
    }
    EXPECT_EQ(outcome.exitStatus, 1u);

    const std::vector<SeamEvent> events = readSeamLog(logPath);
    EXPECT_EQ(storyOf(events), c.story);
    expectFixedArguments(events, expectedText);
    DeleteFileW(logPath.c_str());

    if (held) {
        // The launcher has ended without ending the Java process, which
        // still runs until it is let go.
        ASSERT_TRUE(held->awaitStarted()) << "the stand-in never started";
        const auto record = readStandinRecord(install.recordPath());
        ASSERT_TRUE(record.has_value());
        UniqueHandle java(OpenProcess(SYNCHRONIZE, FALSE, record->processId));
        ASSERT_NE(java.get(), nullptr) << "the Java process is gone";
        EXPECT_EQ(WaitForSingleObject(java.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
            << "the Java process ended with the launcher";
        held->release();
        EXPECT_EQ(WaitForSingleObject(java.get(), Launch::kPatienceMs), static_cast<DWORD>(WAIT_OBJECT_0));
    }
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, InjectedFault,
    testing::Values(
        // The executable's path: its code's message alone, and nothing of
        // the installation is looked at.
        FaultCase{"PathReadFails", Setup::Runs, L"GetModuleFileNameW=fail:1001", true, L"", 1001,
                  kArguments + Story{"GetModuleFileNameW 260 fail 1001"} + messageOf("0x3e9") + kBox},
        FaultCase{"PathReadFailsWithoutCode", Setup::Runs, L"GetModuleFileNameW=fail:0", true, L"", 0,
                  kArguments + Story{"GetModuleFileNameW 260 fail 0"} + messageOf("0x0") + kBox},
        // A path that never fits: the buffer doubles from 260 units up to the
        // longest path the system can hold, then the read fails as too long.
        FaultCase{"PathNeverFits", Setup::Runs, L"GetModuleFileNameW=cut:122", true, L"", 122,
                  kArguments +
                      Story{"GetModuleFileNameW 260 cut", "GetModuleFileNameW 520 cut", "GetModuleFileNameW 1040 cut",
                            "GetModuleFileNameW 2080 cut", "GetModuleFileNameW 4160 cut",
                            "GetModuleFileNameW 8320 cut", "GetModuleFileNameW 16640 cut",
                            "GetModuleFileNameW 32768 cut"} +
                      messageOf("0x7a") + kBox},
        // The launcher's own command line cannot be split: nothing else runs.
        FaultCase{"ArgumentSplitFails", Setup::Runs, L"CommandLineToArgvW=fail:1002", true,
                  L"CommandLineToArgvW: ", 1002,
                  Story{"CommandLineToArgvW fail 1002"} + messageOf("0x3ea") + kBox},
        FaultCase{"ArgumentSplitFailsWithoutCode", Setup::Runs, L"CommandLineToArgvW=fail:0", true,
                  L"CommandLineToArgvW: invalid argument", std::nullopt,
                  Story{"CommandLineToArgvW fail 0"} + kBox},
        // A system that never lets PATHEXT fit: the buffer doubles up to the
        // largest value a variable can hold, then PATHEXT counts as not set,
        // so the default list is tried, not the ".com" it was set to.
        FaultCase{"PathExtNeverFits", Setup::NoRuntime, L"GetEnvironmentVariableW=cut:122", true,
                  LR"(exec: "D:\\App\\jre\\bin\\javaw.exe": file does not exist)", std::nullopt,
                  kUpToTheRuntime +
                      Story{"GetEnvironmentVariableW PATHEXT 64 cut", "GetEnvironmentVariableW PATHEXT 128 cut",
                            "GetEnvironmentVariableW PATHEXT 256 cut", "GetEnvironmentVariableW PATHEXT 512 cut",
                            "GetEnvironmentVariableW PATHEXT 1024 cut", "GetEnvironmentVariableW PATHEXT 2048 cut",
                            "GetEnvironmentVariableW PATHEXT 4096 cut", "GetEnvironmentVariableW PATHEXT 8192 cut",
                            "GetEnvironmentVariableW PATHEXT 16384 cut", "GetEnvironmentVariableW PATHEXT 32768 cut",
                            "GetFileAttributesExW " + kRuntime + " fail 3",
                            "GetFileAttributesExW " + kRuntime + ".com fail 3",
                            "GetFileAttributesExW " + kRuntime + ".exe fail 3",
                            "GetFileAttributesExW " + kRuntime + ".bat fail 3",
                            "GetFileAttributesExW " + kRuntime + ".cmd fail 3"} +
                      kBox},
        // The null device: the handles already opened are closed in the
        // order they were opened.
        FaultCase{"NulInputOpenFails", Setup::Runs, L"CreateFileW#1=fail:1003", true, L"open NUL: ", 1003,
                  kUpToTheRuntime + kRuntimeFound + Story{"CreateFileW NUL read fail 1003"} + messageOf("0x3eb") +
                      kBox},
        FaultCase{"NulOutputOpenFails", Setup::Runs, L"CreateFileW#2=fail:1004", true, L"open NUL: ", 1004,
                  kUpToTheRuntime + kRuntimeFound +
                      Story{"CreateFileW NUL read -> NUL1", "CreateFileW NUL write fail 1004", "CloseHandle NUL1"} +
                      messageOf("0x3ec") + kBox},
        FaultCase{"NulErrorOpenFails", Setup::Runs, L"CreateFileW#3=fail:1005", true, L"open NUL: ", 1005,
                  kUpToTheRuntime + kRuntimeFound +
                      Story{"CreateFileW NUL read -> NUL1", "CreateFileW NUL write -> NUL2",
                            "CreateFileW NUL write fail 1005", "CloseHandle NUL1", "CloseHandle NUL2"} +
                      messageOf("0x3ed") + kBox},
        // The inheritable copies: those made are closed newest first, then
        // the null device in opening order; the text names the tested path.
        FaultCase{"InputCopyFails", Setup::Runs, L"DuplicateHandle#1=fail:1006", true, kStartFailure, 1006,
                  kUpToTheRuntime + kRuntimeFound + kNulOpened + Story{"DuplicateHandle NUL1 fail 1006"} +
                      kNulClosed + messageOf("0x3ee") + kBox},
        FaultCase{"OutputCopyFails", Setup::RunsFromExtension, L"DuplicateHandle#2=fail:1007", true,
                  kStartFailureFromExtension, 1007,
                  kUpToTheRuntime + kRuntimeFoundByExtension + kNulOpened +
                      Story{"DuplicateHandle NUL1 -> COPY1", "DuplicateHandle NUL2 fail 1007", "CloseHandle COPY1"} +
                      kNulClosed + messageOf("0x3ef") + kBox},
        FaultCase{"ErrorCopyFails", Setup::Runs, L"DuplicateHandle#3=fail:1008", true, kStartFailure, 1008,
                  kUpToTheRuntime + kRuntimeFound + kNulOpened +
                      Story{"DuplicateHandle NUL1 -> COPY1", "DuplicateHandle NUL2 -> COPY2",
                            "DuplicateHandle NUL3 fail 1008", "CloseHandle COPY2", "CloseHandle COPY1"} +
                      kNulClosed + messageOf("0x3f0") + kBox},
        // A creation that fails without a code; all six handles closed.
        FaultCase{"CreationFailsWithoutCode", Setup::RunsFromExtension, L"CreateProcessW=fail:0", true,
                  kStartFailureFromExtension + L"invalid argument", std::nullopt,
                  kUpToTheRuntime + kRuntimeFoundByExtension + kNulOpened + kCopied +
                      Story{"CreateProcessW " + kRuntime + ".com fail 0"} + kCopiesClosed + kNulClosed + kBox},
        // The wait: the Java process runs on and its handle stays open.
        FaultCase{"WaitFails", Setup::Held, L"WaitForSingleObject=fail:1009", true, L"WaitForSingleObject: ", 1009,
                  kStarted + Story{"WaitForSingleObject PROCESS fail 1009"} + messageOf("0x3f1") + kBox},
        FaultCase{"WaitTimesOut", Setup::Held, L"WaitForSingleObject=return:0x102", true,
                  L"os: unexpected result from WaitForSingleObject", std::nullopt,
                  kStarted + Story{"WaitForSingleObject PROCESS -> 0x102"} + kBox},
        FaultCase{"WaitIsAbandoned", Setup::Held, L"WaitForSingleObject=return:0x80", true,
                  L"os: unexpected result from WaitForSingleObject", std::nullopt,
                  kStarted + Story{"WaitForSingleObject PROCESS -> 0x80"} + kBox},
        // The queries after the end: the process handle stays open.
        FaultCase{"ExitCodeQueryFails", Setup::Runs, L"GetExitCodeProcess=fail:1010", true,
                  L"GetExitCodeProcess: ", 1010,
                  kEnded + Story{"GetExitCodeProcess PROCESS fail 1010"} + messageOf("0x3f2") + kBox},
        FaultCase{"TimesQueryFailsAfterExitCodeZero", Setup::Runs, L"GetProcessTimes=fail:1011", true,
                  L"GetProcessTimes: ", 1011,
                  kExitCodeRead + Story{"GetProcessTimes PROCESS fail 1011"} + messageOf("0x3f3") + kBox},
        // A box that cannot be shown: status 1 at once, and no second try.
        FaultCase{"BoxCannotBeShown", Setup::NoJars, L"MessageBoxW=return:0", false, L"No jars", std::nullopt,
                  kArguments + kPathRead + Story{R"(GetFileAttributesExW D:\App\lib fail 2)", "MessageBoxW -> 0"}},
        // The system message: US English first, then the default language.
        FaultCase{"MessageOnlyInDefaultLanguage", Setup::Runs,
                  kQueryFails + L";FormatMessageW#1=fail:15100;FormatMessageW#2=text:Default language.\\r\\n",
                  true, kQueryFailure + L"Default language.", std::nullopt,
                  kEnded + Story{"GetExitCodeProcess PROCESS fail 3758100482", "FormatMessageW " + kQueryCode +
                                 " 0x409 fail 15100", "FormatMessageW " + kQueryCode + " 0x0"} + kBox},
        FaultCase{"NoMessageInEitherLanguage", Setup::Runs, kQueryFails + L";FormatMessageW=fail:317", true,
                  kQueryFailure + L"winapi error #-536866814", std::nullopt,
                  kEnded + Story{"GetExitCodeProcess PROCESS fail 3758100482",
                                 "FormatMessageW " + kQueryCode + " 0x409 fail 317",
                                 "FormatMessageW " + kQueryCode + " 0x0 fail 317"} + kBox},
        // 299 units with the line break fit the buffer of 300 with the NUL;
        // one more does not, and the other language is asked.
        FaultCase{"MessageOf299UnitsFits", Setup::Runs,
                  kQueryFails + L";FormatMessageW#1=text:" + std::wstring(297, L'a') + L"\\r\\n", true,
                  kQueryFailure + std::wstring(297, L'a'), std::nullopt,
                  kEnded + Story{"GetExitCodeProcess PROCESS fail 3758100482", "FormatMessageW " + kQueryCode +
                                 " 0x409"} + kBox},
        FaultCase{"MessageOf300UnitsFallsBack", Setup::Runs,
                  kQueryFails + L";FormatMessageW#1=text:" + std::wstring(298, L'b') +
                      L"\\r\\n;FormatMessageW#2=text:Short.\\r\\n",
                  true, kQueryFailure + L"Short.", std::nullopt,
                  kEnded + Story{"GetExitCodeProcess PROCESS fail 3758100482",
                                 "FormatMessageW " + kQueryCode + " 0x409 fail 122",
                                 "FormatMessageW " + kQueryCode + " 0x0"} + kBox},
        FaultCase{"MessageOf300UnitsInBothLanguages", Setup::Runs,
                  kQueryFails + L";FormatMessageW=text:" + std::wstring(298, L'c') + L"\\r\\n", true,
                  kQueryFailure + L"winapi error #-536866814", std::nullopt,
                  kEnded + Story{"GetExitCodeProcess PROCESS fail 3758100482",
                                 "FormatMessageW " + kQueryCode + " 0x409 fail 122",
                                 "FormatMessageW " + kQueryCode + " 0x0 fail 122"} + kBox},
        // Line breaks inside stay; those at the end go, up to the first
        // other unit.
        FaultCase{"MessageLineBreaks", Setup::Runs,
                  kQueryFails + L";FormatMessageW#1=text:First line.\\r\\nSecond line.\\n \\r\\n\\n\\r", true,
                  kQueryFailure + L"First line.\r\nSecond line.\n ", std::nullopt,
                  kEnded + Story{"GetExitCodeProcess PROCESS fail 3758100482", "FormatMessageW " + kQueryCode +
                                 " 0x409"} + kBox}),
    caseName<FaultCase>);

}  // namespace
}  // namespace korvane::e2e
