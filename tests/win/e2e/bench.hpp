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

// The two programs under test, named by the driver's own arguments
// "--launcher PATH" and "--standin PATH".
struct BenchPrograms {
    std::wstring launcher;
    std::wstring standin;
};
const BenchPrograms& benchPrograms();

// Closes the handle it holds.
class UniqueHandle {
public:
    explicit UniqueHandle(HANDLE handle = nullptr) : handle_(handle) {}
    ~UniqueHandle() {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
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

struct LaunchSpec {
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

// A started launcher. The destructor ends a process that is still running, so
// a failed test leaves nothing behind.
class Launch {
public:
    explicit Launch(const LaunchSpec& spec);
    // Takes over a process that was started by other means (its handle is
    // closed with the object), for starts that CreateProcessW cannot make.
    Launch(HANDLE process, DWORD processId);
    ~Launch();
    Launch(const Launch&) = delete;
    Launch& operator=(const Launch&) = delete;

    bool started() const { return process_ != nullptr; }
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
Outcome runLaunch(const LaunchSpec& spec, Dismissal how = Dismissal::OkButton);

// The stand-in started straight from the driver, with the environment and
// current directory of `like`: what this system itself hands a child, to
// tell the launcher's doing from the system's. Its record is removed.
std::optional<StandinRecord> runStandinDirectly(const Installation& install, const LaunchSpec& like);

// The usual way to start an installation's launcher: its own path as the
// program name, followed by `arguments` verbatim; the driver's own
// environment; E:\ as current directory.
LaunchSpec launchSpecFor(const Installation& install, const std::wstring& arguments = {},
                         const std::wstring& currentDirectory = L"E:\\");

// Test names of a table whose rows carry a `name`.
template <class Case>
std::string caseName(const testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

// UTF-8 for readable failure messages (unpaired surrogates become U+FFFD).
std::string narrow(std::wstring_view text);

}  // namespace korvane::e2e
