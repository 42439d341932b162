#include "bench.hpp"

#include "standin_format.hpp"
#include "text.hpp"

#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstring>

namespace korvane::e2e {

namespace {

// GetLastError is read here, so this must be called straight after the failing call, before any
// other API call can overwrite the error. The narrow text is widened one char at a time, so it
// must be plain ASCII.
std::wstring lastErrorText(const char* what) {
    return std::wstring(what, what + std::strlen(what)) + L" failed, error " + std::to_wstring(GetLastError());
}

// Returns nullopt only when the file cannot be opened. A read error just ends the loop and returns
// the bytes gathered so far. The share flags let other handles hold read or delete access, but the
// open fails while another handle is writing.
std::optional<std::string> readAll(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

}  // namespace

// Each wchar_t is copied into a char16_t, which relies on wchar_t being 16 bits as on Windows. The
// conversion then turns any unpaired surrogate into U+FFFD.
std::string narrow(std::wstring_view text) {
    std::u16string units(text.begin(), text.end());
    return utf16ToUtf8(units);
}

// The static local is built once, on first use, and later calls reuse it. Options come in
// key/value pairs. The i + 1 < argc test skips a key in last place that has no value, unknown
// words are skipped one at a time, and a repeated key keeps its last value.
const BenchPrograms& benchPrograms() {
    static const BenchPrograms programs = [] {
        BenchPrograms found;
        int argc = 0;
        LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
        for (int i = 1; argv != nullptr && i + 1 < argc; ++i) {
            const std::wstring key = argv[i];
            if (key == L"--launcher") found.launcher = argv[++i];
            else if (key == L"--standin") found.standin = argv[++i];
            else if (key == L"--fault-launcher") found.faultLauncher = argv[++i];
        }
        if (argv != nullptr) LocalFree(argv);
        return found;
    }();
    return programs;
}

// ---- File system -----------------------------------------------------------

void removeTree(const std::wstring& path) {
    // A path that does not exist is not an error. The read-only bit is cleared first because
    // DeleteFileW and RemoveDirectoryW refuse read-only entries.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    // A reparse point is removed as the link itself and never descended into, so a junction or
    // symlink that points outside the tree leaves its target untouched.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        const bool removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str())
                                                                      : DeleteFileW(path.c_str());
        // ASSERT_TRUE in a void function returns only from this call. The caller carries on with
        // the rest of the tree.
        ASSERT_TRUE(removed) << narrow(lastErrorText("removing ") + path);
        return;
    }
    WIN32_FIND_DATAW entry;
    // The listing includes "." and "..", which are skipped so that the recursion stays inside the
    // tree.
    const HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name != L"." && name != L"..") removeTree(path + L"\\" + name);
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    ASSERT_TRUE(RemoveDirectoryW(path.c_str())) << narrow(lastErrorText("RemoveDirectoryW ") + path);
}

// Creates missing parents first, going up one backslash at a time. It stops climbing when the last
// backslash is at index 2 or less. For example, D:\App has its backslash at 2, so the drive root
// D: is never created.
void makeFolders(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // An existing plain file under this name does not count, so CreateDirectoryW then fails and
    // the assertion reports it.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    const auto slash = path.find_last_of(L'\\');
    if (slash != std::wstring::npos && slash > 2) makeFolders(path.substr(0, slash));
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << narrow(lastErrorText("CreateDirectoryW ") + path);
}

// CREATE_ALWAYS creates the file or truncates an existing one. Share mode 0 keeps everyone else
// out until the handle is closed.
void writeFile(const std::wstring& path, std::string_view content) {
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << narrow(lastErrorText("CreateFileW ") + path);
    DWORD written = 0;
    const BOOL ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
    // Written is compared with the full size, so a short write fails the test just as an error
    // would.
    ASSERT_TRUE(ok && written == content.size()) << narrow(lastErrorText("WriteFile ") + path);
}

void copyFileTo(const std::wstring& from, const std::wstring& to) {
    // FALSE means an existing target is overwritten.
    ASSERT_TRUE(CopyFileW(from.c_str(), to.c_str(), FALSE)) << narrow(lastErrorText("CopyFileW ") + from + L" -> " + to);
}

// Leftovers from an earlier run are removed before the folder is made fresh. The destructor
// removes the whole tree again.
ScratchFolder::ScratchFolder(std::wstring path) : path_(std::move(path)) {
    removeTree(path_);
    makeFolders(path_);
}

ScratchFolder::~ScratchFolder() { removeTree(path_); }

// ---- Installation ----------------------------------------------------------

Installation::Installation(std::wstring folder) : folder_(std::move(folder)) {
    // Without both program paths the constructor records a failure and returns before touching the
    // folder.
    const auto& programs = benchPrograms();
    if (programs.launcher.empty() || programs.standin.empty()) {
        ADD_FAILURE() << "the driver needs --launcher PATH and --standin PATH";
        return;
    }
    // The folder is cleared first, so each installation starts from nothing.
    removeTree(folder_);
    makeFolders(folder_);
    copyFileTo(programs.launcher, launcherPath());
}

Installation::Installation(std::wstring folder, const std::vector<std::wstring>& jars)
    : Installation(std::move(folder)) {
    addJars(jars);
    installStandin();
}

Installation::~Installation() { removeTree(folder_); }

void Installation::addJars(const std::vector<std::wstring>& names) {
    makeFolders(libFolder());
    for (const auto& name : names) writeFile(libFolder() + L"\\" + name);
}

void Installation::makeEmptyLib() { makeFolders(libFolder()); }

// Puts a plain file where the lib folder would be.
void Installation::makeLibAFile() { writeFile(libFolder()); }

void Installation::installStandin(const std::wstring& fileName) {
    makeFolders(runtimeFolder());
    copyFileTo(benchPrograms().standin, runtimeFolder() + L"\\" + fileName);
}

void Installation::makeRuntimeEmptyFile() {
    makeFolders(runtimeFolder());
    writeFile(runtimePath());
}

// Puts a folder at the runtime's path instead of a program.
void Installation::makeRuntimeFolder() { makeFolders(runtimePath()); }

void Installation::setStandinControl(std::uint32_t exitCode, const std::wstring& readyEvent,
                                     const std::wstring& waitEvent) {
    // Each line ends in CRLF and optional lines are left out. For example, exit code 3 with no
    // events gives just "exit 3\r\n".
    std::string control = "exit " + std::to_string(exitCode) + "\r\n";
    if (!readyEvent.empty()) control += "ready " + narrow(readyEvent) + "\r\n";
    if (!waitEvent.empty()) control += "wait " + narrow(waitEvent) + "\r\n";
    makeFolders(runtimeFolder());
    writeFile(runtimeFolder() + L"\\" + standin::kControlFileName, control);
}

std::wstring Installation::recordPath() const { return runtimeFolder() + L"\\" + standin::kRecordFileName; }

// ---- The stand-in's record -------------------------------------------------

namespace {
using namespace korvane::standin;

// Reads the record in order. Any read that runs short sets failed_ and moves pos_ to the end, so
// every later read also fails and yields zero or empty. That lets readStandinRecord check for
// failure once, at the end.
class RecordReader {
public:
    explicit RecordReader(std::string bytes) : bytes_(std::move(bytes)) {}
    bool failed() const { return failed_; }
    bool atEnd() const { return pos_ == bytes_.size(); }

    // pos_ is set to an absolute offset, so this must be the first read.
    bool magic(std::string_view tag) {
        if (bytes_.compare(0, tag.size(), tag) != 0) return fail();
        pos_ = tag.size();
        return true;
    }
    std::uint32_t u32() {
        // pos_ never passes the size, so the subtraction cannot wrap.
        if (bytes_.size() - pos_ < 4) return fail(), 0;
        std::uint32_t v = 0;
        // Little-endian: the bytes 01 00 00 00 build up to 1.
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes_[pos_ + i]);
        pos_ += 4;
        return v;
    }
    std::wstring text() {
        const std::uint32_t count = u32();
        // The bytes left are halved instead of doubling count, so a huge count cannot overflow.
        // For example, 5 bytes left allow at most 2 units.
        if (failed_ || (bytes_.size() - pos_) / 2 < count) return fail(), std::wstring();
        std::wstring s(count, L'\0');
        for (std::uint32_t i = 0; i < count; ++i) {
            s[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes_[pos_]) |
                                        (static_cast<unsigned char>(bytes_[pos_ + 1]) << 8));
            pos_ += 2;
        }
        return s;
    }
    std::vector<std::wstring> texts() {
        const std::uint32_t count = u32();
        std::vector<std::wstring> list;
        // Stops at the first failed element, so a bad count cannot make the loop spin through
        // billions of empty strings.
        for (std::uint32_t i = 0; i < count && !failed_; ++i) list.push_back(text());
        return list;
    }
    StdHandleInfo handle() {
        StdHandleInfo info;
        info.flags = u32();
        info.fileType = u32();
        info.objectName = text();
        return info;
    }

private:
    bool fail() {
        failed_ = true;
        pos_ = bytes_.size();
        return false;
    }
    std::string bytes_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};
}  // namespace

bool StdHandleInfo::valid() const { return flags & kHandleValid; }
bool StdHandleInfo::isConsole() const { return flags & kHandleIsConsole; }
bool StdHandleInfo::writeOk() const { return flags & kHandleWriteOk; }
// End of input counts only when the read-ok flag is also set.
bool StdHandleInfo::readEof() const { return (flags & kHandleReadOk) && (flags & kHandleReadEof); }
bool StdHandleInfo::readBlocked() const { return flags & kHandleReadBlocked; }

// A missing file gives nullopt with no failure recorded. A malformed record gives nullopt with a
// failure.
std::optional<StandinRecord> readStandinRecord(const std::wstring& path) {
    auto bytes = readAll(path);
    if (!bytes) return std::nullopt;
    RecordReader in(std::move(*bytes));
    StandinRecord rec;
    // A wrong magic marks the reader failed, so the record is reported as malformed below.
    if (in.magic(kRecordMagic)) {
        rec.commandLine = in.text();
        const std::uint32_t argc = in.u32();
        // The kSplitFailed count means no argv elements follow, and reading goes straight on to
        // the environment.
        rec.splitOk = argc != kSplitFailed;
        for (std::uint32_t i = 0; rec.splitOk && i < argc && !in.failed(); ++i) rec.argv.push_back(in.text());
        rec.environment = in.texts();
        rec.currentDirectory = in.text();
        rec.modulePath = in.text();
        rec.input = in.handle();
        rec.output = in.handle();
        rec.error = in.handle();
        rec.errorMode = in.u32();
        rec.startupFlags = in.u32();
        rec.showWindow = in.u32();
        rec.processId = in.u32();
    }
    // Bytes left over after the last field also count as malformed.
    if (in.failed() || !in.atEnd()) {
        ADD_FAILURE() << "malformed stand-in record " << narrow(path);
        return std::nullopt;
    }
    return rec;
}

// ---- Starting the launcher -------------------------------------------------

std::wstring environmentBlock(const std::vector<std::wstring>& entries) {
    // Each entry ends in a NUL and the block ends with one more. For example, {"A=1"} gives
    // A=1\0\0. An empty list still needs two NULs, hence the extra one.
    std::wstring block;
    for (const auto& entry : entries) {
        block += entry;
        block += L'\0';
    }
    if (entries.empty()) block += L'\0';
    block += L'\0';
    return block;
}

Launch::Launch(const LaunchRequest& request) {
    // The copy matters because CreateProcessW takes a writable command-line buffer.
    std::wstring commandLine = request.commandLine;  // CreateProcessW may write to it
    std::wstring block = environmentBlock(request.environment);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // CREATE_UNICODE_ENVIRONMENT is required because the block is made of wchar_t. The launcher
    // inherits no handles, since the inherit flag is FALSE.
    if (!CreateProcessW(request.application.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT | (request.suspended ? CREATE_SUSPENDED : 0), block.data(),
                        request.currentDirectory.c_str(), &startup, &info)) {
        // On failure no handle is stored, and every later wait treats the launch as not started.
        ADD_FAILURE() << narrow(lastErrorText("CreateProcessW ") + request.application);
        return;
    }
    // The thread handle is kept only for a suspended start, so that resume() can let the process
    // run.
    if (request.suspended) {
        thread_ = info.hThread;
    } else {
        CloseHandle(info.hThread);
    }
    process_ = info.hProcess;
    processId_ = info.dwProcessId;
}

// Takes ownership of a process handle that already exists, and the destructor will close or end
// it.
Launch::Launch(HANDLE process, DWORD processId) : process_(process), processId_(processId) {}

void Launch::resume() {
    ASSERT_NE(thread_, nullptr) << "the launcher was not created suspended";
    // ResumeThread returns (DWORD)-1 on failure. The handle is then closed and cleared so the
    // destructor does not close it twice.
    EXPECT_NE(ResumeThread(thread_), static_cast<DWORD>(-1));
    CloseHandle(thread_);
    thread_ = nullptr;
}

Launch::~Launch() {
    // A launcher never resumed is ended as it is, before it can start anything.
    if (thread_ != nullptr) CloseHandle(thread_);
    if (process_ == nullptr) return;
    // A launcher still running is ended with 0xDEAD as its exit code.
    if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) {
        TerminateProcess(process_, 0xDEAD);
        // Its files are free only once the process is gone.
        EXPECT_EQ(WaitForSingleObject(process_, kPatienceMs), WAIT_OBJECT_0) << "a launcher could not be ended";
    }
    CloseHandle(process_);
}

namespace {

std::wstring windowText(HWND window) {
    wchar_t buffer[8192];
    // Longer titles are cut at the buffer size. A failure gives 0, which becomes an empty string.
    const int n = GetWindowTextW(window, buffer, static_cast<int>(std::size(buffer)));
    return std::wstring(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::wstring className(HWND window) {
    wchar_t buffer[256];
    const int n = GetClassNameW(window, buffer, static_cast<int>(std::size(buffer)));
    return std::wstring(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// Carries the search in and the match out of EnumWindows through its LPARAM.
struct WindowSearch {
    DWORD processId;
    const wchar_t* className;
    HWND found;
};

// Returning FALSE stops the enumeration at the first visible window of the process. A null
// className accepts any class.
BOOL CALLBACK matchWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && IsWindowVisible(window) &&
        (search->className == nullptr || className(window) == search->className)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Buttons are stored in enumeration order, text and handle at the same index.
BOOL CALLBACK collectChild(HWND child, LPARAM param) {
    auto* box = reinterpret_cast<BoxView*>(param);
    if (!IsWindowVisible(child)) return TRUE;
    const std::wstring kind = className(child);
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    if (kind == L"Button") {
        box->buttons.push_back(windowText(child));
        box->buttonWindows.push_back(child);
    } else if (kind == L"Static" && (style & SS_TYPEMASK) == SS_ICON) {
        // Wine keeps an empty icon control in every box; only one that
        // holds an icon shows one.
        DWORD_PTR icon = 0;
        // The timeout keeps a hung box from stalling the bench for more than 2 seconds.
        if (SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 2000, &icon) && icon != 0)
            box->iconShown = true;
    }
    return TRUE;
}

BoxView describeBox(HWND window) {
    BoxView box;
    box.window = window;
    box.caption = windowText(window);
    // Reads the text of the child with that dialog id, if there is one.
    if (HWND text = GetDlgItem(window, 0xFFFF)) box.text = windowText(text);
    box.owner = GetWindow(window, GW_OWNER);
    EnumChildWindows(window, collectChild, reinterpret_cast<LPARAM>(&box));
    return box;
}

}  // namespace

HWND findVisibleWindow(DWORD processId, const wchar_t* windowClass) {
    WindowSearch search{processId, windowClass, nullptr};
    // Only top-level windows are searched. The result is nullptr when none matches.
    EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

Launch::Event Launch::awaitExitOrBox(DWORD timeoutMs) {
    if (process_ == nullptr) return Event::Hung;
    // Uses a 64-bit tick count, so the deadline cannot wrap.
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        // Polls every 25 ms, checking for exit before looking for a box, so an exited process
        // always counts as Exited. #32770 is the standard dialog window class.
        if (WaitForSingleObject(process_, 25) == WAIT_OBJECT_0) return Event::Exited;
        if (HWND box = findVisibleWindow(processId_, L"#32770")) {
            box_ = describeBox(box);
            return Event::BoxShown;
        }
        if (GetTickCount64() > deadline) return Event::Hung;
    }
}

const char* dismissalName(Dismissal how) {
    switch (how) {
    case Dismissal::OkButton: return "Ok";
    case Dismissal::EscapeKey: return "Esc";
    case Dismissal::CloseButton: return "Close";
    }
    // Reached only for a value outside the enum.
    return "?";
}

void PrintTo(Dismissal how, std::ostream* os) { *os << dismissalName(how); }

void Launch::dismiss(Dismissal how) {
    // Uses the box recorded by the last awaitExitOrBox, so that call must come first.
    const HWND box = box_.window;
    switch (how) {
    case Dismissal::OkButton: {
        ASSERT_FALSE(box_.buttonWindows.empty()) << "the box shows no button";
        // Posted rather than sent, so the bench never blocks on the launcher's message loop.
        PostMessageW(box_.buttonWindows.front(), BM_CLICK, 0, 0);
        break;
    }
    case Dismissal::EscapeKey: {
        // Sent to the control with the focus, as the keyboard would, so the
        // box's own dialog loop turns it into a cancel.
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        HWND target = box;
        if (GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &gui) && gui.hwndFocus != nullptr)
            target = gui.hwndFocus;
        const UINT scan = MapVirtualKeyW(VK_ESCAPE, MAPVK_VK_TO_VSC);
        // The lParam carries a repeat count of 1 and the scan code in bits 16-23. The key-up also
        // sets bits 30 and 31, which mark the key as previously down and now released.
        PostMessageW(target, WM_KEYDOWN, VK_ESCAPE, static_cast<LPARAM>(1 | (scan << 16)));
        PostMessageW(target, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(1 | (scan << 16) | (3u << 30)));
        break;
    }
    case Dismissal::CloseButton:
        PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
}

std::optional<DWORD> Launch::awaitExit(DWORD timeoutMs) {
    // Gives nullopt when the process was never started, did not end in time, or its exit code
    // cannot be read.
    if (process_ == nullptr || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD status = 0;
    if (!GetExitCodeProcess(process_, &status)) return std::nullopt;
    return status;
}

Outcome runLaunch(const LaunchRequest& request, Dismissal how) {
    Launch launch(request);
    return runToEnd(launch, how);
}

Outcome runToEnd(Launch& launch, Dismissal how) {
    Outcome outcome;
    // hung starts true, so each early return reports a hang.
    outcome.hung = true;
    if (!launch.started()) return outcome;
    switch (launch.awaitExitOrBox()) {
    case Launch::Event::Hung: return outcome;
    case Launch::Event::BoxShown:
        outcome.boxShown = true;
        outcome.box = launch.box();
        // After a box is dismissed, the wait below expects the launcher to exit.
        launch.dismiss(how);
        break;
    case Launch::Event::Exited: break;
    }
    const auto status = launch.awaitExit();
    outcome.hung = !status.has_value();
    // A hung launcher reports exit status 0.
    outcome.exitStatus = status.value_or(0);
    return outcome;
}

std::optional<StandinRecord> runStandinDirectly(const Installation& install, const LaunchRequest& like) {
    LaunchRequest request = like;
    request.application = install.runtimePath();
    request.commandLine = L"\"" + request.application + L"\"";
    Launch run(request);
    const auto status = run.awaitExit();
    if (!status) {
        ADD_FAILURE() << "the stand-in started on its own did not end";
        return std::nullopt;
    }
    auto record = readStandinRecord(install.recordPath());
    // The record is deleted so that a later launch's record cannot be mistaken for this one.
    DeleteFileW(install.recordPath().c_str());
    return record;
}

namespace {
std::vector<std::wstring> ownEnvironment() {
    std::vector<std::wstring> entries;
    if (LPWCH block = GetEnvironmentStringsW()) {
        // The block is a run of NUL-terminated strings ending in an empty one, which is where the
        // loop stops.
        for (const wchar_t* p = block; *p != L'\0'; p += wcslen(p) + 1) entries.emplace_back(p);
        FreeEnvironmentStringsW(block);
    }
    return entries;
}
}  // namespace

LaunchRequest launchRequestFor(const Installation& install, const std::wstring& arguments,
                         const std::wstring& currentDirectory) {
    return launchRequestFor(install.launcherPath(), arguments, currentDirectory);
}

LaunchRequest launchRequestFor(const std::wstring& launcherPath, const std::wstring& arguments,
                         const std::wstring& currentDirectory) {
    LaunchRequest request;
    request.application = launcherPath;
    // The path is quoted only when it contains a space. Arguments are appended verbatim after a
    // single space.
    const bool quote = request.application.find(L' ') != std::wstring::npos;
    request.commandLine = quote ? L"\"" + request.application + L"\"" : request.application;
    if (!arguments.empty()) request.commandLine += L" " + arguments;
    request.currentDirectory = currentDirectory;
    request.environment = ownEnvironment();
    return request;
}

// ---- A launch that succeeds ------------------------------------------------

namespace {
// The checks of recordOfCleanRun; nullopt when there is no record.
std::optional<StandinRecord> cleanRunRecord(const Outcome& outcome, const std::wstring& recordPath) {
    // These EXPECTs keep going on failure, so the record is still read and reported.
    EXPECT_FALSE(outcome.hung) << "the launcher did not end";
    EXPECT_FALSE(outcome.boxShown) << "unexpected box: " << narrow(outcome.box.text);
    EXPECT_EQ(outcome.exitStatus, 0u);
    auto record = readStandinRecord(recordPath);
    if (!record) ADD_FAILURE() << "the stand-in runtime was not started";
    return record;
}
}  // namespace

StandinRecord recordOfCleanRun(const Outcome& outcome, const std::wstring& recordPath) {
    // A missing record becomes an empty one, with the failure already recorded, so callers can
    // carry on.
    return cleanRunRecord(outcome, recordPath).value_or(StandinRecord{});
}

StandinRecord recordOfCleanLaunch(const Installation& install, const LaunchRequest& request) {
    return recordOfCleanRun(runLaunch(request), install.recordPath());
}

StandinRecord recordOfCleanLaunch(const Installation& install) {
    return recordOfCleanLaunch(install, launchRequestFor(install));
}

void expectStartedAs(const StandinRecord& record, const std::wstring& runtimePath, const std::wstring& classPath,
                     const std::wstring& rawCommandLine, const std::vector<std::wstring>& forwarded) {
    EXPECT_EQ(record.commandLine, rawCommandLine);
    // The runtime is expected to get its own path, four launcher options, the class path and the
    // main class, in that order, followed by the forwarded arguments.
    std::vector<std::wstring> expected = {runtimePath, L"-server", L"-Xmx512m", L"-classpath", classPath, kMainClass};
    expected.insert(expected.end(), forwarded.begin(), forwarded.end());
    // ASSERT here skips the argv comparison when the split failed.
    ASSERT_TRUE(record.splitOk);
    EXPECT_EQ(record.argv, expected);
    EXPECT_EQ(record.modulePath, runtimePath);
}

std::optional<std::vector<std::wstring>> forwardedBy(const std::wstring& commandLine) {
    // Each call builds a fresh D:\App installation with one jar.
    Installation install(LR"(D:\App)", {L"a.jar"});
    LaunchRequest request = launchRequestFor(install);
    // The whole command line is replaced, so the caller's text must begin with the program name.
    request.commandLine = commandLine;
    const auto record = cleanRunRecord(runLaunch(request), install.recordPath());
    if (!record) return std::nullopt;
    EXPECT_TRUE(record->splitOk);
    if (record->argv.size() < 6 || record->argv[5] != kMainClass) {
        ADD_FAILURE() << "the runtime's arguments do not reach the main class: " << record->argv.size();
        return std::nullopt;
    }
    // The forwarded arguments start at index 6. Indexes 0 to 5 hold the runtime path, -server,
    // -Xmx512m, -classpath, the class path and the main class.
    return std::vector<std::wstring>(record->argv.begin() + 6, record->argv.end());
}

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

// ---- The stand-in held while it runs ---------------------------------------

HeldStandin::HeldStandin(Installation& install, std::uint32_t exitCode) { makeEvents(install, exitCode); }

void HeldStandin::makeEvents(Installation& install, std::uint32_t exitCode) {
    // Named per driver process and per object, so that neither another run
    // nor an earlier test's stand-in can signal or wait on these.
    static unsigned count = 0;
    const std::wstring prefix =
        L"korvane-e2e-held-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++count) + L"-";
    const std::wstring readyName = prefix + L"ready";
    const std::wstring releaseName = prefix + L"release";
    // Manual-reset events, so that a signal given before anyone waits is kept.
    ready_.reset(CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
    release_.reset(CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str()));
    ASSERT_NE(ready_.get(), nullptr) << narrow(lastErrorText("CreateEventW ") + readyName);
    ASSERT_NE(release_.get(), nullptr) << narrow(lastErrorText("CreateEventW ") + releaseName);
    install.setStandinControl(exitCode, readyName, releaseName);
}

HeldStandin::~HeldStandin() {
    release();
    // A launcher never resumed cannot end by itself; the Launch ends it.
    if (launch_ && launch_->started() && !launch_->suspended())
        WaitForSingleObject(launch_->process(), Launch::kPatienceMs);
}

// The Launch is built inside this object, so it lives exactly as long as the object does.
Launch& HeldStandin::start(const LaunchRequest& request) { return launch_.emplace(request); }

bool HeldStandin::awaitStarted() {
    return ready_.get() != nullptr && WaitForSingleObject(ready_.get(), Launch::kPatienceMs) == WAIT_OBJECT_0;
}

void HeldStandin::release() {
    // Safe to call more than once, because a manual-reset event simply stays signaled.
    if (release_.get() != nullptr) SetEvent(release_.get());
}

}  // namespace korvane::e2e
