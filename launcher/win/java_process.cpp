#include "java_process.hpp"

#include "cmdline.hpp"
#include "exectest.hpp"
#include "file_system.hpp"
#include "handle.hpp"
#include "messages.hpp"
#include "system_calls.hpp"
#include "system_message.hpp"
#include "text.hpp"
#include "wide.hpp"

#include <windows.h>

#include <array>

namespace korvane {

namespace {

constexpr std::size_t kInput = 0;
constexpr std::size_t kOutput = 1;
constexpr std::size_t kError = 2;

// In the order of opening: input, output, error.
void closeInOrder(std::array<UniqueFile, 3>& handles) {
    for (auto& handle : handles) handle.reset();
}

struct NullDevice {
    std::array<UniqueFile, 3> handles;  // input, output, error
    std::optional<std::string> failure;
};

// Three separate opens of NUL, none inheritable: input for reading, output
// and error for writing.
NullDevice openNullDevice() {
    NullDevice device;
    const DWORD access[3] = {GENERIC_READ, GENERIC_WRITE, GENERIC_WRITE};
    for (std::size_t i = 0; i < 3; ++i) {
        ::SetLastError(0);
        device.handles[i].reset(sys::CreateFileW(L"NUL", access[i], FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!device.handles[i]) {
            const DWORD error = ::GetLastError();
            closeInOrder(device.handles);
            device.failure = "open NUL: " + failureMessage(error);
            return device;
        }
    }
    return device;
}

// The environment as the system stores it, every entry in its order, "="
// entries included. A block that cannot be read twice gives none.
std::vector<std::string> readEnvironmentList() {
    UniqueEnvironmentStrings block(::GetEnvironmentStringsW());
    if (!block) block.reset(::GetEnvironmentStringsW());
    std::vector<std::string> entries;
    if (!block) return entries;
    for (const wchar_t* entry = block.get(); *entry != L'\0';) {
        const std::wstring_view text(entry);
        entries.push_back(fromWide(text));
        entry += text.size() + 1;
    }
    return entries;
}

// Each entry with its zero unit, then one more; no entries give two zeros.
std::wstring buildEnvironmentBlock(const std::vector<std::string>& entries) {
    std::wstring block;
    for (const auto& entry : entries) {
        block += toWide(entry);
        block += L'\0';
    }
    if (entries.empty()) block += L'\0';
    block += L'\0';
    return block;
}

std::string startFailure(const std::string& testedPath, const std::string& message) {
    return "fork/exec " + testedPath + ": " + message;
}

}  // namespace

std::optional<std::string> runJava(const std::string& javaPath, const std::vector<std::string>& arguments) {
    WindowsFileSystem fs;
    const ExecTestResult tested =
        testExecutable(fs, javaPath, readExtensionList(readEnvironmentVariable("PATHEXT")), systemMessage);
    if (!tested.ok) return tested.failureText;
    const std::string& testedPath = tested.testedPath;

    NullDevice nul = openNullDevice();
    if (nul.failure) return nul.failure;

    const std::wstring environment = buildEnvironmentBlock(readEnvironmentList());

    // The program name is the path as composed, even when the test settled
    // on it with an extension appended.
    std::vector<std::string> elements{javaPath};
    elements.insert(elements.end(), arguments.begin(), arguments.end());
    const std::string commandLine = buildCommandLine(elements);
    if (testedPath.find('\0') != std::string::npos || commandLine.find('\0') != std::string::npos) {
        closeInOrder(nul.handles);
        return startFailure(testedPath, std::string(kInvalidArgument));
    }
    const std::wstring applicationName = toWide(testedPath);
    // CreateProcessW may write into its command-line buffer, so it gets a
    // copy of its own.
    std::wstring commandBuffer = toWide(commandLine);

    // Inheritable copies exist only around the creation, so they are the
    // only handles of ours the Java process can inherit.
    std::array<UniqueHandle, 3> inheritable;
    const HANDLE self = ::GetCurrentProcess();
    for (std::size_t i = 0; i < 3; ++i) {
        HANDLE copy = nullptr;
        ::SetLastError(0);
        if (!sys::DuplicateHandle(self, nul.handles[i].get(), self, &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
            const DWORD error = ::GetLastError();
            for (std::size_t k = i; k-- > 0;) inheritable[k].reset();
            closeInOrder(nul.handles);
            return startFailure(testedPath, failureMessage(error));
        }
        inheritable[i].reset(copy);
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable[kInput].get();
    startup.hStdOutput = inheritable[kOutput].get();
    startup.hStdError = inheritable[kError].get();

    PROCESS_INFORMATION info{};
    ::SetLastError(0);
    // No current folder: the Java process starts in ours. No flag but the
    // Unicode environment: it inherits our error mode.
    const BOOL created = sys::CreateProcessW(applicationName.c_str(), commandBuffer.data(), nullptr, nullptr,
                                          TRUE, CREATE_UNICODE_ENVIRONMENT,
                                          const_cast<wchar_t*>(environment.c_str()), nullptr, &startup, &info);
    const DWORD createError = ::GetLastError();
    UniqueHandle process(created ? info.hProcess : nullptr);
    if (created) sys::CloseHandle(info.hThread);
    inheritable[kError].reset();
    inheritable[kOutput].reset();
    inheritable[kInput].reset();
    closeInOrder(nul.handles);
    if (!created) return startFailure(testedPath, failureMessage(createError));

    // After a failed wait or query the process handle stays open and the
    // Java process keeps running: the launcher never ends it.
    ::SetLastError(0);
    const DWORD waited = sys::WaitForSingleObject(process.get(), INFINITE);
    if (waited == WAIT_FAILED) {
        const DWORD error = ::GetLastError();
        process.release();
        return "WaitForSingleObject: " + failureMessage(error);
    }
    if (waited != WAIT_OBJECT_0) {
        process.release();
        return std::string("os: unexpected result from WaitForSingleObject");
    }
    DWORD exitCode = 0;
    ::SetLastError(0);
    if (!sys::GetExitCodeProcess(process.get(), &exitCode)) {
        const DWORD error = ::GetLastError();
        process.release();
        return "GetExitCodeProcess: " + failureMessage(error);
    }
    FILETIME creation, exit, kernel, user;
    ::SetLastError(0);
    if (!sys::GetProcessTimes(process.get(), &creation, &exit, &kernel, &user)) {
        const DWORD error = ::GetLastError();
        process.release();
        return "GetProcessTimes: " + failureMessage(error);
    }
    process.reset();
    if (exitCode != 0) return exitStatusText(exitCode);
    return std::nullopt;
}

}  // namespace korvane
