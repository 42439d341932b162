// Every failure of a launch ends in the same message box and status 1.
#include "bench.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <tuple>

namespace korvane::e2e {
namespace {

// The one box the launcher shows: caption "Korvane", the failure text, one
// OK button, no icon, no owner; dismissing it ends the launcher with 1.
void expectFailureBox(const Outcome& outcome, const std::wstring& text) {
    // Both checks are fatal, so the box's fields are read only once the launcher has ended and
    // shown its box; the message tells a launcher that outlived its dismissed box from one that
    // never showed a box.
    ASSERT_FALSE(outcome.hung) << (outcome.boxShown ? "the launcher did not end once its box was dismissed"
                                                    : "the launcher neither ended nor showed its box");
    ASSERT_TRUE(outcome.boxShown) << "the launcher ended with " << outcome.exitStatus << " and showed no box";
    const BoxView& box = outcome.box;
    EXPECT_EQ(box.caption, L"Korvane");
    EXPECT_EQ(box.text, text);
    // Exactly one button, and it reads "OK".
    EXPECT_EQ(box.buttons, std::vector<std::wstring>{L"OK"});
    EXPECT_FALSE(box.iconShown);
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(outcome.exitStatus, 1u);
}

// ---- The Java process's exit code ------------------------------------------

struct ExitCase {
    // The 32-bit code the Java process ends with; `text` shows it read as signed, so 0xC0000005 is
    // -1073741819 and 0xFFFFFFFF is -1.
    std::uint32_t code;
    const wchar_t* text;
};
void PrintTo(const ExitCase& c, std::ostream* os) { *os << narrow(c.text); }

// Each exit case is paired with each way of dismissing the box: 5 codes times 3 ways give 15
// tests.
class NonZeroExit : public testing::TestWithParam<std::tuple<ExitCase, Dismissal>> {};

TEST_P(NonZeroExit, IsReportedAsSignedStatusWhicheverWayTheBoxIsDismissed) {
    const auto& [exit, how] = GetParam();
    Installation install(LR"(D:\App)", {L"a.jar"});
    install.setStandinControl(exit.code);
    expectFailureBox(runLaunch(launchRequestFor(install), how), exit.text);
    // The record shows the runtime did start, so the box comes from its exit status and not from a
    // failed start.
    EXPECT_TRUE(readStandinRecord(install.recordPath()).has_value()) << "the stand-in was not started";
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, NonZeroExit,
    testing::Combine(testing::Values(ExitCase{1, L"exit status 1"}, ExitCase{259, L"exit status 259"},
                                     ExitCase{0xC0000005u, L"exit status -1073741819"},
                                     ExitCase{0x80000000u, L"exit status -2147483648"},
                                     ExitCase{0xFFFFFFFFu, L"exit status -1"}),
                     testing::Values(Dismissal::OkButton, Dismissal::EscapeKey, Dismissal::CloseButton)),
    [](const testing::TestParamInfo<std::tuple<ExitCase, Dismissal>>& param) {
        // 16 chars hold the 8 upper-case hex digits and the NUL, so 0xC0000005 with the OK button
        // gives a name that begins "CodeC0000005_".
        char code[16];
        std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(std::get<0>(param.param).code));
        return std::string("Code") + code + "_" + dismissalName(std::get<1>(param.param));
    });

// ---- No jars -----------------------------------------------------------------

enum class Lib { Missing, Empty, AFile, OnlyOtherNames };

struct NoJarsCase {
    const char* name;
    Lib lib;
    bool runtime;
};
void PrintTo(const NoJarsCase& c, std::ostream* os) { *os << c.name; }

class NoJars : public testing::TestWithParam<NoJarsCase> {};

TEST_P(NoJars, IsReportedBeforeTheRuntimeIsLookedAt) {
    const auto& c = GetParam();
    Installation install(LR"(D:\App)");
    switch (c.lib) {
    case Lib::Missing: break;
    case Lib::Empty: install.makeEmptyLib(); break;
    case Lib::AFile: install.makeLibAFile(); break;
    // "X.JAR" and "x.Jar" differ from ".jar" only in case, and the others carry more after "jar";
    // none of them counts as a jar.
    case Lib::OnlyOtherNames: install.addJars({L"X.JAR", L"x.Jar", L"app.jar.bak", L"library.jarfile"}); break;
    }
    if (c.runtime) install.installStandin();
    expectFailureBox(runLaunch(launchRequestFor(install)), L"No jars");
    EXPECT_FALSE(readStandinRecord(install.recordPath()).has_value()) << "the runtime was started";
}

// The last two cases leave out the runtime too, and still expect "No jars" rather than a runtime
// error.
INSTANTIATE_TEST_SUITE_P(EndToEnd, NoJars,
                         testing::Values(NoJarsCase{"NoLibFolder", Lib::Missing, true},
                                         NoJarsCase{"EmptyLibFolder", Lib::Empty, true},
                                         NoJarsCase{"LibIsAFile", Lib::AFile, true},
                                         NoJarsCase{"NoNameEndsInDotJar", Lib::OnlyOtherNames, true},
                                         NoJarsCase{"NoLibFolderAndNoRuntime", Lib::Missing, false},
                                         NoJarsCase{"EmptyLibFolderAndNoRuntime", Lib::Empty, false}),
                         caseName<NoJarsCase>);

// ---- The runtime cannot be found ---------------------------------------------

enum class Runtime { Missing, Folder };

struct NotFoundCase {
    const char* name;
    std::wstring folder;
    Runtime runtime;
    // The quoted path in this text has each backslash doubled, while spaces and non-ASCII letters
    // stay as they are.
    std::wstring text;
};
void PrintTo(const NotFoundCase& c, std::ostream* os) { *os << c.name; }

class RuntimeNotFound : public testing::TestWithParam<NotFoundCase> {};

TEST_P(RuntimeNotFound, IsReportedWithTheQuotedPath) {
    const auto& c = GetParam();
    Installation install(c.folder);
    install.addJars({L"a.jar"});
    // A folder named javaw.exe gets the same "file does not exist" text as no entry at all.
    if (c.runtime == Runtime::Folder) install.makeRuntimeFolder();
    expectFailureBox(runLaunch(launchRequestFor(install)), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, RuntimeNotFound,
    testing::Values(
        NotFoundCase{"Missing", LR"(D:\App)", Runtime::Missing,
                     LR"(exec: "D:\\App\\jre\\bin\\javaw.exe": file does not exist)"},
        NotFoundCase{"AFolder", LR"(D:\App)", Runtime::Folder,
                     LR"(exec: "D:\\App\\jre\\bin\\javaw.exe": file does not exist)"},
        NotFoundCase{"MissingUnderSpacesAndNonAscii", L"D:\\Program Files\\Zo\u00EB", Runtime::Missing,
                     L"exec: \"D:\\\\Program Files\\\\Zo\u00EB\\\\jre\\\\bin\\\\javaw.exe\": file does not exist"}),
    caseName<NotFoundCase>);

// ---- The runtime cannot be started -------------------------------------------

TEST(RuntimeNotStartable, EmptyFileGivesTheSystemsMessage) {
    Installation install(LR"(D:\App)");
    install.addJars({L"a.jar"});
    // The file exists, so it is found, but the system refuses to start it; this failure names the
    // path unquoted, with single backslashes.
    install.makeRuntimeEmptyFile();
    const Outcome outcome = runLaunch(launchRequestFor(install));
    ASSERT_FALSE(outcome.hung);
    ASSERT_TRUE(outcome.boxShown);
    const std::wstring prefix = LR"(fork/exec D:\App\jre\bin\javaw.exe: )";
    const std::wstring& text = outcome.box.text;
    // The system's part depends on the machine's language, so it is printed for the log rather
    // than compared.
    std::printf("[ system   ] %s\n", narrow(text).c_str());
    // Fatal, so that `substr(prefix.size())` below is reached only with a text at least as long as
    // the prefix.
    ASSERT_EQ(text.substr(0, prefix.size()), prefix);
    const std::wstring message = text.substr(prefix.size());
    EXPECT_FALSE(message.empty());
    // Trailing line breaks of the system's message must have been removed.
    EXPECT_NE(message.back(), L'\n');
    EXPECT_NE(message.back(), L'\r');
    // Passing the box's own text back checks only the rest: caption, single OK button, no icon, no
    // owner and status 1.
    expectFailureBox(outcome, text);
}

}  // namespace
}  // namespace korvane::e2e
