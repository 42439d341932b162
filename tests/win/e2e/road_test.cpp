// The launch road end to end: the real launcher started in a real
// installation folder, the stand-in runtime reporting what reached it.
#include "bench.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace korvane::e2e {
namespace {

// ---- Command line as composed ------------------------------------------------

struct CommandLineCase {
    const char* name;
    std::wstring folder;
    std::vector<std::wstring> jars;
    std::wstring launcherArguments;  // verbatim behind the program name
    std::wstring classPath;
    std::vector<std::wstring> forwarded;
    std::wstring rawCommandLine;  // what the stand-in's GetCommandLineW gives
};
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, ReachesTheRuntimeExactly) {
    const auto& c = GetParam();
    Installation install(c.folder, c.jars);
    const StandinRecord record = recordOfCleanLaunch(install, launchRequestFor(install, c.launcherArguments));
    expectStartedAs(record, install.runtimePath(), c.classPath, c.rawCommandLine, c.forwarded);
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, CommandLine,
    testing::Values(
        CommandLineCase{"TwoJars",
                        LR"(D:\App)",
                        {L"a.jar", L"b.jar"},
                        L"",
                        LR"(D:\App\lib\a.jar;D:\App\lib\b.jar)",
                        {},
                        LR"(D:\App\jre\bin\javaw.exe -server -Xmx512m -classpath D:\App\lib\a.jar;D:\App\lib\b.jar com.tesmond.korvane.pc.Korvane)"},
        CommandLineCase{"OneJarEndsWithTheMainClass",
                        LR"(D:\App)",
                        {L"x.jar"},
                        L"",
                        LR"(D:\App\lib\x.jar)",
                        {},
                        LR"(D:\App\jre\bin\javaw.exe -server -Xmx512m -classpath D:\App\lib\x.jar com.tesmond.korvane.pc.Korvane)"},
        CommandLineCase{"FolderWithSpacesAndAwkwardArguments",
                        LR"(D:\Program Files\Demo App)",
                        {L"a.jar", L"b.jar"},
                        LR"(report.txt "D:\Data Files\\" "say \"hi\"" "")",
                        LR"(D:\Program Files\Demo App\lib\a.jar;D:\Program Files\Demo App\lib\b.jar)",
                        {L"report.txt", LR"(D:\Data Files\)", LR"(say "hi")", L""},
                        LR"("D:\Program Files\Demo App\jre\bin\javaw.exe" -server -Xmx512m -classpath "D:\Program Files\Demo App\lib\a.jar;D:\Program Files\Demo App\lib\b.jar" com.tesmond.korvane.pc.Korvane report.txt "D:\Data Files\\" "say \"hi\"" "")"},
        CommandLineCase{"TwoEmptyArguments",
                        LR"(D:\App)",
                        {L"x.jar"},
                        LR"("" "")",
                        LR"(D:\App\lib\x.jar)",
                        {L"", L""},
                        LR"(D:\App\jre\bin\javaw.exe -server -Xmx512m -classpath D:\App\lib\x.jar com.tesmond.korvane.pc.Korvane "" "")"},
        // Only names ending in ".jar", case-sensitively, in byte order;
        // sub-folders count, other entries do not.
        CommandLineCase{"JarsInByteOrder",
                        LR"(D:\App)",
                        {L"lib2.jar", L"a.jar", L"B.jar", L"lib10.jar", L"\u00E9.jar", L"a.jar.jar", L"a-b.jar",
                         L"X.JAR", L"x.Jar", L"app.jar.bak", L"app.jarx", L".jar"},
                        L"",
                        LR"(D:\App\lib\.jar;D:\App\lib\B.jar;D:\App\lib\a-b.jar;D:\App\lib\a.jar;D:\App\lib\a.jar.jar;D:\App\lib\lib10.jar;D:\App\lib\lib2.jar;D:\App\lib\)"
                        L"\u00E9.jar",
                        {},
                        LR"(D:\App\jre\bin\javaw.exe -server -Xmx512m -classpath D:\App\lib\.jar;D:\App\lib\B.jar;D:\App\lib\a-b.jar;D:\App\lib\a.jar;D:\App\lib\a.jar.jar;D:\App\lib\lib10.jar;D:\App\lib\lib2.jar;D:\App\lib\)"
                        L"\u00E9.jar com.tesmond.korvane.pc.Korvane"}),
    caseName<CommandLineCase>);

// The executable test settles on javaw.exe.exe: that file is started, while
// the command line still names javaw.exe.
TEST(RuntimeFoundByExtension, StartsTheFoundFileUnderTheComposedName) {
    Installation install(LR"(D:\App)");
    install.addJars({L"a.jar"});
    install.installStandin(L"javaw.exe.exe");
    const StandinRecord record = recordOfCleanLaunch(install);
    EXPECT_EQ(record.modulePath, install.runtimePath() + L".exe");
    EXPECT_EQ(record.commandLine,
              LR"(D:\App\jre\bin\javaw.exe -server -Xmx512m -classpath D:\App\lib\a.jar com.tesmond.korvane.pc.Korvane)");
}

// ---- Forwarded arguments -----------------------------------------------------

struct ForwardCase {
    const char* name;
    std::wstring launcherCommandLine;  // the whole of it, program name first
    std::vector<std::wstring> forwarded;
};
void PrintTo(const ForwardCase& c, std::ostream* os) { *os << c.name; }

class ForwardedArguments : public testing::TestWithParam<ForwardCase> {};

TEST_P(ForwardedArguments, FollowTheMainClassExactlyAndInOrder) {
    const auto& c = GetParam();
    const auto forwarded = forwardedBy(c.launcherCommandLine);
    ASSERT_TRUE(forwarded.has_value());
    EXPECT_EQ(*forwarded, c.forwarded);
}

const std::wstring k8192(8192, L'x');

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, ForwardedArguments,
    testing::Values(
        ForwardCase{"None", LR"(D:\App\Korvane.exe)", {}},
        ForwardCase{"InOrder", LR"(D:\App\Korvane.exe one two three)", {L"one", L"two", L"three"}},
        ForwardCase{"SpacesQuotesEmptyTabs",
                    L"D:\\App\\Korvane.exe \"a b\" \"\" \"say \\\"hi\\\"\" \"tab\there\" \"D:\\Data Files\\\\\"",
                    {L"a b", L"", LR"(say "hi")", L"tab\there", LR"(D:\Data Files\)"}},
        ForwardCase{"Backslashes", LR"(D:\App\Korvane.exe \\server\share\x a\\\"b c\\d\\)",
                    {LR"(\\server\share\x)", LR"(a\"b)", LR"(c\\d\\)"}},
        ForwardCase{"LookingLikeJavaOptions", LR"(D:\App\Korvane.exe -Xmx2g -classpath evil.jar -server)",
                    {L"-Xmx2g", L"-classpath", L"evil.jar", L"-server"}},
        ForwardCase{"ProgramNameOtherThanThePath", LR"("C:\Some Where\other name.exe" x)", {L"x"}},
        ForwardCase{"EmptyProgramName", LR"("" x)", {L"x"}},
        ForwardCase{"NonAscii", L"D:\\App\\Korvane.exe Zo\u00EB \u0414\u0435\u043C\u043E \U0001F600",
                    {L"Zo\u00EB", L"\u0414\u0435\u043C\u043E", L"\U0001F600"}},
        ForwardCase{"UnpairedSurrogateBecomesReplacement",
                    std::wstring(LR"(D:\App\Korvane.exe a)") + wchar_t(0xD800) + L"b",
                    {L"a\uFFFDb"}},
        ForwardCase{"LongestKeptWhole", LR"(D:\App\Korvane.exe )" + k8192, {k8192}},
        ForwardCase{"LongerCutTo8192Units", LR"(D:\App\Korvane.exe )" + k8192 + L"yz", {k8192}}),
    caseName<ForwardCase>);

// ---- What the Java process inherits ------------------------------------------

struct EnvironmentCase {
    const char* name;
    std::vector<std::wstring> given;     // the launcher's environment
    std::vector<std::wstring> expected;  // what the stand-in must see
};
void PrintTo(const EnvironmentCase& c, std::ostream* os) { *os << c.name; }

class Inheritance : public testing::TestWithParam<EnvironmentCase> {};

bool isNullDevice(const std::wstring& objectName) {
    // Windows names the device itself; Wine names the host's /dev/null.
    const std::wstring wineSuffix = LR"(\dev\null)";
    return objectName == LR"(\Device\Null)" ||
           (objectName.size() > wineSuffix.size() &&
            objectName.compare(objectName.size() - wineSuffix.size(), wineSuffix.size(), wineSuffix) == 0);
}

// The entries of `environment` that are in `set` (or, with `inSet` false,
// that are not), in their order.
std::vector<std::wstring> entriesBy(const std::vector<std::wstring>& environment, const std::vector<std::wstring>& set,
                                    bool inSet) {
    std::vector<std::wstring> kept;
    for (const auto& entry : environment)
        if ((std::find(set.begin(), set.end(), entry) != set.end()) == inSet) kept.push_back(entry);
    return kept;
}

std::vector<std::wstring> sorted(std::vector<std::wstring> entries) {
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Handed on whole and in block order; unpaired surrogates come through the
// launcher's UTF-8 as U+FFFD. Also: the launcher's current directory, the
// null device on all three standard handles, and the launcher's error mode.
//
// The system adds entries of its own to a child's environment when they are
// missing (Wine: WINE*, SystemDrive, SystemRoot, PROCESSOR_*, ...), and where
// it puts them differs between its versions and between a block it is given
// and one it built. So the stand-in is first started directly with the same
// block: what it sees beyond the given entries is what the system adds. The
// launcher's child must then show exactly the expected entries, in order,
// once those are set aside, and the same set of added ones: an entry the
// launcher dropped, reordered, altered or added of its own fails one or the
// other. (An environment the launcher dropped whole is shown by every case
// that gives entries: the "Empty" case cannot see it, as the system adds the
// same entries to an empty block as to a dropped one; it shows that nothing
// of the launcher's own is added to an empty environment.)
TEST_P(Inheritance, EnvironmentDirectoryHandlesAndErrorMode) {
    const auto& c = GetParam();
    Installation install(LR"(D:\App)", {L"a.jar"});
    ScratchFolder work(LR"(E:\Work)");
    LaunchRequest request = launchRequestFor(install, L"", work.path());
    request.environment = c.given;

    constexpr UINT kDriverMode = SEM_FAILCRITICALERRORS;
    SetErrorMode(kDriverMode);
    const auto baseline = runStandinDirectly(install, request);
    ASSERT_TRUE(baseline.has_value());
    const std::vector<std::wstring> added = entriesBy(baseline->environment, c.given, false);
    ASSERT_EQ(entriesBy(baseline->environment, added, false), c.given)
        << "the system does not hand a child the entries it was given, in order";

    const StandinRecord record = recordOfCleanLaunch(install, request);

    EXPECT_EQ(entriesBy(record.environment, added, false), c.expected);
    EXPECT_EQ(sorted(entriesBy(record.environment, added, true)), sorted(added))
        << "the entries the system adds differ from those of a direct start";
    EXPECT_EQ(record.currentDirectory, work.path());

    for (const auto* handle : {&record.input, &record.output, &record.error}) {
        SCOPED_TRACE(handle == &record.input ? "input" : handle == &record.output ? "output" : "error");
        ASSERT_TRUE(handle->valid());
        EXPECT_EQ(handle->fileType, static_cast<std::uint32_t>(FILE_TYPE_CHAR));
        EXPECT_FALSE(handle->isConsole());
        EXPECT_TRUE(isNullDevice(handle->objectName)) << narrow(handle->objectName);
    }
    EXPECT_TRUE(record.input.readEof()) << "reading standard input must give end of input at once";
    EXPECT_FALSE(record.input.readBlocked());
    EXPECT_TRUE(record.output.writeOk());
    EXPECT_TRUE(record.error.writeOk());
    // Standard handles and nothing about the window.
    EXPECT_EQ(record.startupFlags & (STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW),
              static_cast<std::uint32_t>(STARTF_USESTDHANDLES));
    EXPECT_EQ(record.showWindow, 0u);

    // The launcher keeps the mode it was started with and adds its three
    // flags. Wine starts every process with mode 0, so there is nothing to
    // see there.
    constexpr std::uint32_t kLauncherModes = SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX;
    if (baseline->errorMode == kDriverMode) {
        EXPECT_EQ(record.errorMode, kDriverMode | kLauncherModes);
    } else {
        static bool noted = false;
        if (!noted) std::printf("[ note     ] child processes do not inherit the error mode here; not checked\n");
        noted = true;
    }
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, Inheritance,
    testing::Values(
        EnvironmentCase{"UnsortedWithDriveEntries",
                        {LR"(=D:=D:\Work)", L"B=2", L"A=1", LR"(=C:=C:\)"},
                        {LR"(=D:=D:\Work)", L"B=2", L"A=1", LR"(=C:=C:\)"}},
        EnvironmentCase{"Empty", {}, {}},
        EnvironmentCase{"ValuesWithEqualsAndNonAscii",
                        {L"Z=a=b=", L"Zo\u00EB=\u0414\u0435\u043C\u043E \U0001F600", L"EMPTY=", L"path=lower"},
                        {L"Z=a=b=", L"Zo\u00EB=\u0414\u0435\u043C\u043E \U0001F600", L"EMPTY=", L"path=lower"}},
        EnvironmentCase{"UnpairedSurrogate",
                        {std::wstring(L"S=") + wchar_t(0xDC00) + L"x"},
                        {L"S=\uFFFDx"}}),
    caseName<EnvironmentCase>);

// ---- Waiting -----------------------------------------------------------------

// While the Java process runs the launcher waits for it and shows nothing;
// once it ends with 0, the launcher ends with 0.
TEST(Waiting, LauncherWaitsSilentlyForTheRuntime) {
    Installation install(LR"(D:\App)", {L"a.jar"});
    HeldStandin held(install);
    ASSERT_FALSE(HasFatalFailure());

    Launch& launch = held.start(launchRequestFor(install));
    ASSERT_TRUE(launch.started());
    ASSERT_TRUE(held.awaitStarted()) << "the stand-in never started";

    // A launcher that did not wait would be gone by now.
    EXPECT_EQ(WaitForSingleObject(launch.process(), 1000), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(findVisibleWindow(launch.processId()), nullptr) << "the launcher shows a window while Java runs";

    held.release();
    const auto status = launch.awaitExit();
    ASSERT_TRUE(status.has_value()) << "the launcher did not end after the Java process";
    EXPECT_EQ(*status, 0u);
}

}  // namespace
}  // namespace korvane::e2e
