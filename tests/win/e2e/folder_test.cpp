// The installation folder as the launcher finds it: the launcher started from
// folders of awkward shapes, the stand-in runtime reporting the paths that the
// launcher composed from where it lies.
#include "bench.hpp"

#include "standin_format.hpp"

#include <winternl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace korvane::e2e {
namespace {

// ---- Folders of awkward names --------------------------------------------------

class InstallationFolder : public testing::TestWithParam<FolderCase> {};

TEST_P(InstallationFolder, IsTheFolderOfTheLauncherAsTheSystemNamesIt) {
    const auto& c = GetParam();
    Installation install(c.folder, c.jars);
    const StandinRecord record = recordOfCleanLaunch(install);
    expectStartedAs(record, install.runtimePath(), c.classPath, c.rawCommandLine);
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, InstallationFolder,
    testing::Values(
        // Ordinary characters, however they look; the space makes each of
        // the two paths one quoted element.
        FolderCase{"SpacesParenthesesAndDots",
                   LR"(D:\My Apps (old)\2.0)",
                   {L"a.jar", L"b.jar"},
                   LR"(D:\My Apps (old)\2.0\lib\a.jar;D:\My Apps (old)\2.0\lib\b.jar)",
                   LR"("D:\My Apps (old)\2.0\jre\bin\javaw.exe" -server -Xmx512m -classpath "D:\My Apps (old)\2.0\lib\a.jar;D:\My Apps (old)\2.0\lib\b.jar" com.tesmond.korvane.pc.Korvane)"},
        // A surrogate pair from GetModuleFileNameW is one character: it
        // comes back out of the launcher's UTF-8 as the same pair.
        FolderCase{"OutsideTheBasicMultilingualPlane",
                   L"D:\\Apps\\\U0001F600",
                   {L"a.jar"},
                   L"D:\\Apps\\\U0001F600\\lib\\a.jar",
                   L"D:\\Apps\\\U0001F600\\jre\\bin\\javaw.exe -server -Xmx512m -classpath D:\\Apps\\\U0001F600\\lib\\a.jar com.tesmond.korvane.pc.Korvane"},
        FolderCase{"OutsideTheBasicMultilingualPlaneWithSpace",
                   L"D:\\\U0001F923 Zo\u00EB\\\U0001F600\U0001F923",
                   {L"\U0001F923.jar"},
                   L"D:\\\U0001F923 Zo\u00EB\\\U0001F600\U0001F923\\lib\\\U0001F923.jar",
                   L"\"D:\\\U0001F923 Zo\u00EB\\\U0001F600\U0001F923\\jre\\bin\\javaw.exe\" -server -Xmx512m -classpath "
                   L"\"D:\\\U0001F923 Zo\u00EB\\\U0001F600\U0001F923\\lib\\\U0001F923.jar\" com.tesmond.korvane.pc.Korvane"},
        // The system reports the drive letter as the launcher was started
        // with it; the launcher keeps its case.
        FolderCase{"LowerCaseDriveLetter",
                   LR"(d:\App)",
                   {L"a.jar"},
                   LR"(d:\App\lib\a.jar)",
                   LR"(d:\App\jre\bin\javaw.exe -server -Xmx512m -classpath d:\App\lib\a.jar com.tesmond.korvane.pc.Korvane)"}),
    caseName<FolderCase>);

// ---- The root of a drive -----------------------------------------------------

// The launcher, lib and jre straight in E:\, which this run maps to a folder
// of its own; only what was put there is removed again.
class DriveRootInstallation {
public:
    DriveRootInstallation() {
        removeAll();
        copyFileTo(benchPrograms().launcher, launcherPath());
        makeFolders(LR"(E:\lib)");
        writeFile(LR"(E:\lib\a.jar)");
        makeFolders(LR"(E:\jre\bin)");
        copyFileTo(benchPrograms().standin, LR"(E:\jre\bin\javaw.exe)");
    }
    ~DriveRootInstallation() { removeAll(); }
    DriveRootInstallation(const DriveRootInstallation&) = delete;
    DriveRootInstallation& operator=(const DriveRootInstallation&) = delete;

    static std::wstring launcherPath() { return LR"(E:\Korvane.exe)"; }
    static std::wstring recordPath() { return std::wstring(LR"(E:\jre\bin\)") + standin::kRecordFileName; }

private:
    static void removeAll() {
        removeTree(launcherPath());
        removeTree(LR"(E:\lib)");
        removeTree(LR"(E:\jre)");
    }
};

// The folder of E:\Korvane.exe is E:\ itself, with its separator; lib and
// jre join it with a single backslash.
TEST(DriveRoot, LauncherInTheRootComposesSingleSeparators) {
    DriveRootInstallation install;
    const LaunchRequest request = launchRequestFor(install.launcherPath(), L"", LR"(D:\)");
    const StandinRecord record = recordOfCleanRun(runLaunch(request), install.recordPath());
    expectStartedAs(record, LR"(E:\jre\bin\javaw.exe)", LR"(E:\lib\a.jar)",
                    LR"(E:\jre\bin\javaw.exe -server -Xmx512m -classpath E:\lib\a.jar com.tesmond.korvane.pc.Korvane)");
}

// ---- Paths longer than MAX_PATH ------------------------------------------------

// A folder on D: whose launcher path, the folder and "\Korvane.exe", is
// exactly `units` long; names of up to 50 units, as an installer nests them.
std::wstring folderForLauncherPathOf(std::size_t units) {
    const std::size_t folderUnits = units - std::wstring_view(L"\\Korvane.exe").size();
    std::wstring folder = LR"(D:\Deep)";
    for (wchar_t level = L'a'; folder.size() < folderUnits; ++level) {
        std::size_t room = folderUnits - folder.size() - 1;
        // Leave at least a separator and one unit for the next name.
        if (room > 50) room = std::min<std::size_t>(50, room - 2);
        std::wstring name(room, L'x');
        name[0] = level;
        folder += L'\\' + name;
    }
    return folder;
}

// The native process creation that CreateProcessW rests on, declared here
// since the user-mode headers do not carry it.
struct PsAttribute {
    ULONG_PTR attribute;
    SIZE_T size;
    void* value;
    SIZE_T* returnLength;
};
struct PsAttributeList {
    SIZE_T totalLength;
    PsAttribute attributes[1];
};
constexpr ULONG_PTR kPsAttributeImageName = 0x20005;
// PS_CREATE_INFO: its size, its state, and a union whose largest member is
// the success state laid out here.
struct PsCreateInfo {
    SIZE_T size;
    ULONG state;
    struct {
        ULONG outputFlags;
        HANDLE fileHandle;
        HANDLE sectionHandle;
        ULONGLONG userProcessParametersNative;
        ULONG userProcessParametersWow64;
        ULONG currentParameterFlags;
        ULONGLONG pebAddressNative;
        ULONG pebAddressWow64;
        ULONGLONG manifestAddress;
        ULONG manifestSize;
    } successState;
};
constexpr ULONG kParamsNormalized = 1;  // RTL_USER_PROC_PARAMS_NORMALIZED

using RtlCreateProcessParametersExFn = NTSTATUS(NTAPI*)(RTL_USER_PROCESS_PARAMETERS**, UNICODE_STRING*,
                                                        UNICODE_STRING*, UNICODE_STRING*, UNICODE_STRING*, void*,
                                                        UNICODE_STRING*, UNICODE_STRING*, UNICODE_STRING*,
                                                        UNICODE_STRING*, ULONG);
using RtlDestroyProcessParametersFn = NTSTATUS(NTAPI*)(RTL_USER_PROCESS_PARAMETERS*);
using RtlDosPathNameToNtPathNameFn = BOOLEAN(NTAPI*)(const wchar_t*, UNICODE_STRING*, wchar_t**, void*);
using NtCreateUserProcessFn = NTSTATUS(NTAPI*)(HANDLE*, HANDLE*, ACCESS_MASK, ACCESS_MASK, void*, void*, ULONG,
                                               ULONG, RTL_USER_PROCESS_PARAMETERS*, PsCreateInfo*,
                                               PsAttributeList*);

template <class Fn>
Fn ntdllFunction(const char* name) {
    auto* address = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name));
    EXPECT_NE(address, nullptr) << name;
    return reinterpret_cast<Fn>(address);
}

UNICODE_STRING unicodeString(std::wstring& text) {
    const auto bytes = static_cast<USHORT>(text.size() * sizeof(wchar_t));
    return UNICODE_STRING{bytes, bytes, text.data()};
}

// Starts the launcher as `request` says. Wine's CreateProcessW carries the
// application name through buffers of MAX_PATH units, so it cannot start a
// program whose path is longer; such a launcher is created one level lower,
// by NtCreateUserProcess, with the same image path, command line, current
// directory and environment.
std::unique_ptr<Launch> startLauncher(const LaunchRequest& request) {
    if (request.application.size() < MAX_PATH) return std::make_unique<Launch>(request);

    const auto createParameters = ntdllFunction<RtlCreateProcessParametersExFn>("RtlCreateProcessParametersEx");
    const auto destroyParameters = ntdllFunction<RtlDestroyProcessParametersFn>("RtlDestroyProcessParameters");
    const auto toNtPath = ntdllFunction<RtlDosPathNameToNtPathNameFn>("RtlDosPathNameToNtPathName_U");
    const auto createProcess = ntdllFunction<NtCreateUserProcessFn>("NtCreateUserProcess");
    if (!createParameters || !destroyParameters || !toNtPath || !createProcess) return nullptr;

    UNICODE_STRING ntPath{};
    if (!toNtPath(request.application.c_str(), &ntPath, nullptr, nullptr)) {
        ADD_FAILURE() << "RtlDosPathNameToNtPathName_U " << narrow(request.application);
        return nullptr;
    }
    std::wstring image = request.application;
    std::wstring commandLine = request.commandLine;
    std::wstring directory = request.currentDirectory;
    std::wstring environment = environmentBlock(request.environment);
    UNICODE_STRING imageName = unicodeString(image);
    UNICODE_STRING commandLineString = unicodeString(commandLine);
    UNICODE_STRING directoryName = unicodeString(directory);
    RTL_USER_PROCESS_PARAMETERS* parameters = nullptr;
    NTSTATUS status = createParameters(&parameters, &imageName, nullptr, &directoryName, &commandLineString,
                                       environment.data(), nullptr, nullptr, nullptr, nullptr, kParamsNormalized);
    if (status != 0) {
        HeapFree(GetProcessHeap(), 0, ntPath.Buffer);
        ADD_FAILURE() << "RtlCreateProcessParametersEx: status " << std::hex << status;
        return nullptr;
    }
    PsCreateInfo createInfo{};
    createInfo.size = sizeof createInfo;
    PsAttributeList attributes{};
    attributes.totalLength = sizeof attributes;
    attributes.attributes[0] = PsAttribute{kPsAttributeImageName, ntPath.Length, ntPath.Buffer, nullptr};
    HANDLE process = nullptr;
    HANDLE thread = nullptr;
    status = createProcess(&process, &thread, PROCESS_ALL_ACCESS, THREAD_ALL_ACCESS, nullptr, nullptr, 0, 0,
                           parameters, &createInfo, &attributes);
    destroyParameters(parameters);
    HeapFree(GetProcessHeap(), 0, ntPath.Buffer);
    if (status != 0) {
        ADD_FAILURE() << "NtCreateUserProcess " << narrow(request.application) << ": status " << std::hex << status;
        return nullptr;
    }
    CloseHandle(thread);
    return std::make_unique<Launch>(process, GetProcessId(process));
}

// runLaunch for a launcher started by startLauncher.
Outcome runLongLaunch(const LaunchRequest& request) {
    Outcome notStarted;
    notStarted.hung = true;
    const auto launch = startLauncher(request);
    return launch ? runToEnd(*launch) : notStarted;
}

struct LongPathCase {
    const char* name;
    std::size_t launcherPathUnits;
};
void PrintTo(const LongPathCase& c, std::ostream* os) { *os << c.name; }

class LongInstallationPath : public testing::TestWithParam<LongPathCase> {};

// The launcher's own path is read whole, however long: a path cut to the
// first buffer would name a folder that does not exist and end in "No jars".
// The runtime's path is then longer still. Where the system cannot start a
// program from there, the launcher's start failure names that path in full;
// where it can, the stand-in shows the class path.
TEST_P(LongInstallationPath, IsReadWholeAndComposesTheJarsAndTheRuntime) {
    const auto& c = GetParam();
    Installation install(folderForLauncherPathOf(c.launcherPathUnits));
    ASSERT_EQ(install.launcherPath().size(), c.launcherPathUnits);
    install.addJars({L"a.jar"});
    install.installStandin();
    ASSERT_NE(GetFileAttributesW(install.runtimePath().c_str()), INVALID_FILE_ATTRIBUTES)
        << "the bench could not lay out the installation";

    const Outcome outcome = runLongLaunch(launchRequestFor(install));
    ASSERT_FALSE(outcome.hung) << "the launcher did not end";
    if (!outcome.boxShown) {
        const StandinRecord record = recordOfCleanRun(outcome, install.recordPath());
        const std::wstring classPath = install.libFolder() + L"\\a.jar";
        expectStartedAs(record, install.runtimePath(), classPath,
                        install.runtimePath() + L" -server -Xmx512m -classpath " + classPath + L" " + kMainClass);
        return;
    }
    const std::wstring& text = outcome.box.text;
    const std::wstring prefix = L"fork/exec " + install.runtimePath() + L": ";
    ASSERT_EQ(text.substr(0, prefix.size()), prefix) << narrow(text);
    EXPECT_GT(text.size(), prefix.size()) << "no system message";
    EXPECT_EQ(outcome.box.caption, L"Korvane");
    EXPECT_EQ(outcome.exitStatus, 1u);
    EXPECT_FALSE(readStandinRecord(install.recordPath()).has_value());
    static bool noted = false;
    if (!noted) {
        std::printf("[ note     ] a runtime path of %zu units cannot be started here: %s\n",
                    install.runtimePath().size(), narrow(text.substr(prefix.size())).c_str());
    }
    noted = true;
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, LongInstallationPath,
                         testing::Values(LongPathCase{"LongestThatFitsTheFirstBuffer", 259},
                                         // GetModuleFileNameW answers with the buffer's
                                         // size and a cut path: a read to be repeated,
                                         // not a failure.
                                         LongPathCase{"FillsTheFirstBuffer", 260},
                                         // A cut here would fall inside the folder.
                                         LongPathCase{"NestedFolders", 360},
                                         LongPathCase{"BeyondTwiceTheFirstBuffer", 600}),
                         caseName<LongPathCase>);

}  // namespace
}  // namespace korvane::e2e
