// The end-to-end bench: installations on disk, the launcher started as a
// shell would start it, its message box handled as a person would, and the
// stand-in runtime's record of what it was given.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::e2e {

// The programs under test, named by the driver's own arguments
// "--launcher PATH", "--standin PATH" and "--fault-launcher PATH" (the
// launcher's test build, whose system calls a test can make fail).
struct BenchPrograms {
    std::wstring launcher;
    std::wstring standin;
    std::wstring faultLauncher;
};
const BenchPrograms& benchPrograms();

// Closes the handle it holds.
class UniqueHandle {
public:
    explicit UniqueHandle(HANDLE handle = nullptr) : handle_(handle) {}
    ~UniqueHandle() { close(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    HANDLE get() const { return handle_; }
    // Closes the handle held and holds `handle` instead.
    void reset(HANDLE handle) {
        close();
        handle_ = handle;
    }

private:
    void close() {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    HANDLE handle_;
};

// ---- File system -----------------------------------------------------------

// Removes a file or a folder with everything in it; a missing path is fine.
void removeTree(const std::wstring& path);
// Creates the folder and every missing folder above it.
void makeFolders(const std::wstring& path);
void writeFile(const std::wstring& path, std::string_view content = {});
void copyFileTo(const std::wstring& from, const std::wstring& to);

// A folder made empty for one test and removed again when the object goes.
class ScratchFolder {
public:
    explicit ScratchFolder(std::wstring path);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
};

// ---- Installation ----------------------------------------------------------

// One installation folder with the launcher copied in as Korvane.exe. The
// folder is wiped first and removed again when the object goes.
class Installation {
public:
    explicit Installation(std::wstring folder);
    // One that launches: empty jars of these names in lib, and the stand-in
    // as jre\bin\javaw.exe.
    Installation(std::wstring folder, const std::vector<std::wstring>& jars);
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    const std::wstring& folder() const { return folder_; }
    std::wstring launcherPath() const { return folder_ + L"\\Korvane.exe"; }
    std::wstring libFolder() const { return folder_ + L"\\lib"; }
    std::wstring runtimeFolder() const { return folder_ + L"\\jre\\bin"; }
    std::wstring runtimePath() const { return runtimeFolder() + L"\\javaw.exe"; }

    // Empty files of these names in lib (which is created).
    void addJars(const std::vector<std::wstring>& names);
    void makeEmptyLib();
    void makeLibAFile();

    // The stand-in copied in as jre\bin\<fileName>.
    void installStandin(const std::wstring& fileName = L"javaw.exe");
    void makeRuntimeEmptyFile();
    void makeRuntimeFolder();

    // The stand-in's control file: its exit code, and optionally an event it
    // signals once its record is written and an event it then waits for.
    void setStandinControl(std::uint32_t exitCode, const std::wstring& readyEvent = {},
                           const std::wstring& waitEvent = {});

    std::wstring recordPath() const;

private:
    std::wstring folder_;
};

// ---- The stand-in's record -------------------------------------------------

struct StdHandleInfo {
    std::uint32_t flags = 0;
    std::uint32_t fileType = 0;
    std::wstring objectName;

    bool valid() const;
    bool isConsole() const;
    bool writeOk() const;
    bool readEof() const;
    bool readBlocked() const;
};

struct StandinRecord {
    std::wstring commandLine;
    bool splitOk = false;
    std::vector<std::wstring> argv;
    std::vector<std::wstring> environment;
    std::wstring currentDirectory;
    std::wstring modulePath;
    StdHandleInfo input, output, error;
    std::uint32_t errorMode = 0;
    std::uint32_t startupFlags = 0;
    std::uint32_t showWindow = 0;
    std::uint32_t processId = 0;
};

// nullopt when there is no record; a malformed one fails the current test.
std::optional<StandinRecord> readStandinRecord(const std::wstring& path);

// ---- Starting the launcher -------------------------------------------------

struct LaunchRequest {
    std::wstring application;
    std::wstring commandLine;
    std::wstring currentDirectory;
    // The environment block's entries in order; none gives a block of two
    // zero units.
    std::vector<std::wstring> environment;
    // Created with its main thread suspended until Launch::resume().
    bool suspended = false;
};

// The block CreateProcessW takes with CREATE_UNICODE_ENVIRONMENT.
std::wstring environmentBlock(const std::vector<std::wstring>& entries);

struct BoxView {
    HWND window = nullptr;
    std::wstring caption;
    std::wstring text;                  // the static control with id 0xFFFF
    std::vector<std::wstring> buttons;  // visible buttons, in child order
    std::vector<HWND> buttonWindows;
    bool iconShown = false;             // a visible SS_ICON static holding an icon
    HWND owner = nullptr;
};

// A visible top-level window of the process, of the class if one is given.
HWND findVisibleWindow(DWORD processId, const wchar_t* windowClass = nullptr);

enum class Dismissal { OkButton, EscapeKey, CloseButton };
const char* dismissalName(Dismissal how);
void PrintTo(Dismissal how, std::ostream* os);

// A started launcher. The destructor ends a process that is still running
// (hung, showing a box, or held by a debugger) and waits until it is gone, so
// that a failed test leaves no process holding the installation's files and
// the next test does not fail because of it.
class Launch {
public:
    explicit Launch(const LaunchRequest& request);
    // Takes over a process that was started by other means (its handle is
    // closed with the object), for starts that CreateProcessW cannot make.
    Launch(HANDLE process, DWORD processId);
    ~Launch();
    Launch(const Launch&) = delete;
    Launch& operator=(const Launch&) = delete;

    bool started() const { return process_ != nullptr; }
    // Created suspended and not resumed yet.
    bool suspended() const { return thread_ != nullptr; }
    DWORD processId() const { return processId_; }
    HANDLE process() const { return process_; }
    // Lets a launcher created suspended run.
    void resume();

    enum class Event { Exited, BoxShown, Hung };
    // Waits until the process ends or shows its message box.
    Event awaitExitOrBox(DWORD timeoutMs = kPatienceMs);
    // Valid after BoxShown.
    const BoxView& box() const { return box_; }
    void dismiss(Dismissal how);
    // Waits for the end of the process; nullopt when it hung.
    std::optional<DWORD> awaitExit(DWORD timeoutMs = kPatienceMs);

    static constexpr DWORD kPatienceMs = 20000;

private:
    HANDLE process_ = nullptr;
    HANDLE thread_ = nullptr;  // kept only while suspended
    DWORD processId_ = 0;
    BoxView box_;
};

// What one launch came to, its box (if any) dismissed as `how` says. `hung`
// also covers a launcher that could not be started (already a failure).
struct Outcome {
    bool hung = false;
    bool boxShown = false;
    BoxView box;
    DWORD exitStatus = 0;
};
Outcome runLaunch(const LaunchRequest& request, Dismissal how = Dismissal::OkButton);
// The same for a launcher already started.
Outcome runToEnd(Launch& launch, Dismissal how = Dismissal::OkButton);

// The stand-in started straight from the driver, with the environment and
// current directory of `like`: what this system itself hands a child, to
// tell the launcher's doing from the system's. Its record is removed.
std::optional<StandinRecord> runStandinDirectly(const Installation& install, const LaunchRequest& like);

// The usual way to start an installation's launcher: its own path as the
// program name, followed by `arguments` verbatim; the driver's own
// environment; E:\ as current directory.
LaunchRequest launchRequestFor(const Installation& install, const std::wstring& arguments = {},
                         const std::wstring& currentDirectory = L"E:\\");
// The same for a launcher at `launcherPath`.
LaunchRequest launchRequestFor(const std::wstring& launcherPath, const std::wstring& arguments = {},
                         const std::wstring& currentDirectory = L"E:\\");

// ---- A launch that succeeds ------------------------------------------------

// The class the launcher names last before the forwarded arguments.
inline const std::wstring kMainClass = L"com.tesmond.korvane.pc.Korvane";

// The stand-in's record after a launch that must have ended without a box and
// with status 0. An empty record when the stand-in left none, so that the
// checks made on it fail as well.
StandinRecord recordOfCleanRun(const Outcome& outcome, const std::wstring& recordPath);
// The same for the installation's launcher started as `request` says (by
// default, as launchRequestFor gives it).
StandinRecord recordOfCleanLaunch(const Installation& install, const LaunchRequest& request);
StandinRecord recordOfCleanLaunch(const Installation& install);

// The stand-in was started from `runtimePath` with the command line
// `rawCommandLine`, which the system splits into the runtime options, the
// class path, the main class and the forwarded arguments. The started file
// is the tested path itself.
void expectStartedAs(const StandinRecord& record, const std::wstring& runtimePath, const std::wstring& classPath,
                     const std::wstring& rawCommandLine, const std::vector<std::wstring>& forwarded = {});

// Runs the launcher of an installation in D:\App with one jar and the
// stand-in, with exactly this command line, and gives what the stand-in
// received after the main class; nullopt (with the failure recorded) when
// the launch did not end cleanly.
std::optional<std::vector<std::wstring>> forwardedBy(const std::wstring& commandLine);

// An installation folder with its jars, and what the stand-in must be given
// when the launcher there is started with no arguments.
struct FolderCase {
    const char* name;
    std::wstring folder;
    std::vector<std::wstring> jars;
    std::wstring classPath;
    std::wstring rawCommandLine;  // what the stand-in's GetCommandLineW gives
};
void PrintTo(const FolderCase& c, std::ostream* os);

// ---- The stand-in held while it runs ---------------------------------------

// Makes the installation's stand-in signal once its record is written and
// then wait to be released before it ends with `exitCode`, so that a test
// can look at the launcher while the Java process runs. However the test
// ends, the stand-in is released and a launcher started here has ended
// before the object goes (and with it, before the installation is removed).
class HeldStandin {
public:
    explicit HeldStandin(Installation& install, std::uint32_t exitCode = 0);
    ~HeldStandin();
    HeldStandin(const HeldStandin&) = delete;
    HeldStandin& operator=(const HeldStandin&) = delete;

    // Starts the launcher, owned by this object.
    Launch& start(const LaunchRequest& request);
    // Waits until the stand-in runs; false when it never started.
    bool awaitStarted();
    // Lets the stand-in end.
    void release();

private:
    void makeEvents(Installation& install, std::uint32_t exitCode);

    UniqueHandle ready_;
    UniqueHandle release_;
    std::optional<Launch> launch_;  // last, so it goes first
};

// Test names of a table whose rows carry a `name`.
template <class Case>
std::string caseName(const testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

// UTF-8 for readable failure messages (unpaired surrogates become U+FFFD).
std::string narrow(std::wstring_view text);

}  // namespace korvane::e2e
