// The launcher's own error mode, seen from outside its process. Wine starts
// every child with mode 0, so the mode a launcher "inherits" is put in place
// here before its first instruction runs, and read back while it waits for
// the Java process, both by a thread of ours running inside the launcher.
//
// The launcher need not have the driver's bitness (the i686 launcher runs
// under a 64-bit Windows too), and no two processes need to map a DLL at the
// same address: the functions are looked up in the launcher's own process,
// in the export table of its own kernel32.

#include "bench.hpp"

#include <psapi.h>

#include <algorithm>
#include <cstddef>

namespace korvane::e2e {
namespace {

// Reads `size` bytes at `address` of the process; false when any is missing.
bool readRemote(HANDLE process, std::uintptr_t address, void* into, std::size_t size) {
    SIZE_T got = 0;
    return ReadProcessMemory(process, reinterpret_cast<const void*>(address), into, size, &got) && got == size;
}

std::string readRemoteName(HANDLE process, std::uintptr_t address) {
    std::string name;
    char c = 0;
    while (name.size() < 256 && readRemote(process, address + name.size(), &c, 1) && c != '\0') name.push_back(c);
    return name;
}

// True when the process runs 32-bit code under a 64-bit system.
bool isWow64(HANDLE process) {
    BOOL wow64 = FALSE;
    return IsWow64Process(process, &wow64) && wow64;
}

bool driverIs64Bit() { return sizeof(void*) == 8; }

// The load address of the process's module of this file name (ASCII, any
// case), of the process's own bitness; 0 when it has none (yet).
std::uintptr_t remoteModule(HANDLE process, const std::string& fileName) {
    // A 64-bit caller sees both kinds of module in a 32-bit process; only
    // the 32-bit ones are the process's own.
    const DWORD filter = driverIs64Bit() && isWow64(process) ? LIST_MODULES_32BIT : LIST_MODULES_DEFAULT;
    HMODULE modules[1024];
    DWORD needed = 0;
    if (!EnumProcessModulesEx(process, modules, sizeof modules, &needed, filter)) return 0;
    const DWORD count = std::min<DWORD>(needed, sizeof modules) / sizeof(HMODULE);
    for (DWORD i = 0; i < count; ++i) {
        char base[MAX_PATH];
        const DWORD n = GetModuleBaseNameA(process, modules[i], base, MAX_PATH);
        if (n > 0 && lstrcmpiA(base, fileName.c_str()) == 0) return reinterpret_cast<std::uintptr_t>(modules[i]);
    }
    return 0;
}

// The address in the process of the function `function` exported by its
// module `fileName`, following forwarders to the module they name; 0 when
// not found. Reads the PE headers in the process, 32-bit or 64-bit alike.
std::uintptr_t remoteExport(HANDLE process, const std::string& fileName, const std::string& function, int depth = 0) {
    const std::uintptr_t base = remoteModule(process, fileName);
    IMAGE_DOS_HEADER dos;
    if (base == 0 || depth > 4 || !readRemote(process, base, &dos, sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE)
        return 0;
    // The export directory entry sits at different offsets in the two kinds
    // of optional header.
    const std::uintptr_t nt = base + static_cast<std::uintptr_t>(dos.e_lfanew);
    DWORD signature = 0;
    WORD magic = 0;
    if (!readRemote(process, nt, &signature, sizeof signature) || signature != IMAGE_NT_SIGNATURE ||
        !readRemote(process, nt + 4 + sizeof(IMAGE_FILE_HEADER), &magic, sizeof magic))
        return 0;
    const std::uintptr_t optional = nt + 4 + sizeof(IMAGE_FILE_HEADER);
    std::uintptr_t directoryEntry = 0;
    if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        directoryEntry = optional + offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory);
    else if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC)
        directoryEntry = optional + offsetof(IMAGE_OPTIONAL_HEADER64, DataDirectory);
    else
        return 0;
    IMAGE_DATA_DIRECTORY exportEntry;
    IMAGE_EXPORT_DIRECTORY exports;
    if (!readRemote(process, directoryEntry + IMAGE_DIRECTORY_ENTRY_EXPORT * sizeof(IMAGE_DATA_DIRECTORY),
                    &exportEntry, sizeof exportEntry) ||
        exportEntry.VirtualAddress == 0 || !readRemote(process, base + exportEntry.VirtualAddress, &exports, sizeof exports))
        return 0;
    for (DWORD i = 0; i < exports.NumberOfNames; ++i) {
        DWORD nameRva = 0;
        WORD ordinal = 0;
        DWORD functionRva = 0;
        if (!readRemote(process, base + exports.AddressOfNames + 4 * i, &nameRva, sizeof nameRva)) return 0;
        if (readRemoteName(process, base + nameRva) != function) continue;
        if (!readRemote(process, base + exports.AddressOfNameOrdinals + 2 * i, &ordinal, sizeof ordinal) ||
            !readRemote(process, base + exports.AddressOfFunctions + 4 * ordinal, &functionRva, sizeof functionRva))
            return 0;
        // An address inside the export directory is a forwarder, "MODULE.Function".
        if (functionRva >= exportEntry.VirtualAddress && functionRva < exportEntry.VirtualAddress + exportEntry.Size) {
            const std::string forward = readRemoteName(process, base + functionRva);
            const auto dot = forward.find('.');
            if (dot == std::string::npos) return 0;
            return remoteExport(process, forward.substr(0, dot) + ".dll", forward.substr(dot + 1), depth + 1);
        }
        return base + functionRva;
    }
    return 0;
}

// True when the process runs 32-bit code.
bool is32Bit(HANDLE process) { return !driverIs64Bit() || isWow64(process); }

// Runs a thread in the process that only returns, in code written there for
// the process's bitness. A process created suspended has not loaded its DLLs
// yet; the system's loader sets the process up in the first thread that
// runs, so afterwards kernel32 is there, while the program's own code,
// entry point included, has not run.
bool runLoader(HANDLE process) {
    static const unsigned char x86Return[] = {0x31, 0xC0, 0xC2, 0x04, 0x00};  // xor eax,eax; ret 4
    static const unsigned char x64Return[] = {0x31, 0xC0, 0xC3};              // xor eax,eax; ret
    const bool x86 = is32Bit(process);
    const unsigned char* code = x86 ? x86Return : x64Return;
    const std::size_t size = x86 ? sizeof x86Return : sizeof x64Return;
    void* page = VirtualAllocEx(process, nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    EXPECT_NE(page, nullptr) << "VirtualAllocEx: " << GetLastError();
    if (page == nullptr) return false;
    DWORD old = 0;
    SIZE_T written = 0;
    const bool placed = WriteProcessMemory(process, page, code, size, &written) && written == size &&
                        VirtualProtectEx(process, page, 4096, PAGE_EXECUTE_READ, &old) &&
                        FlushInstructionCache(process, page, size);
    EXPECT_TRUE(placed) << "writing the returning thread's code: " << GetLastError();
    bool ran = false;
    if (placed) {
        const UniqueHandle thread(CreateRemoteThread(
            process, nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(page), nullptr, 0, nullptr));
        EXPECT_NE(thread.get(), nullptr) << "CreateRemoteThread: " << GetLastError();
        DWORD result = 1;
        ran = thread.get() != nullptr && WaitForSingleObject(thread.get(), Launch::kPatienceMs) == WAIT_OBJECT_0 &&
              GetExitCodeThread(thread.get(), &result) && result == 0;
        EXPECT_TRUE(ran) << "the returning thread did not end with 0";
    }
    VirtualFreeEx(process, page, 0, MEM_RELEASE);
    return ran;
}

// Calls kernel32's `function` inside the process with one argument, as the
// start routine of a remote thread (both take one pointer-sized argument
// and the calling convention of the process's bitness); the thread's exit
// code is the function's result.
DWORD callInProcess(HANDLE process, const char* function, UINT argument) {
    const std::uintptr_t address = remoteExport(process, "kernel32.dll", function);
    EXPECT_NE(address, 0u) << function << " not found in the launcher's own kernel32";
    if (address == 0) return 0;
    const UniqueHandle thread(CreateRemoteThread(process, nullptr, 0,
                                                 reinterpret_cast<LPTHREAD_START_ROUTINE>(address),
                                                 reinterpret_cast<void*>(static_cast<ULONG_PTR>(argument)), 0,
                                                 nullptr));
    EXPECT_NE(thread.get(), nullptr) << "CreateRemoteThread " << function << ": " << GetLastError();
    if (thread.get() == nullptr) return 0;
    EXPECT_EQ(WaitForSingleObject(thread.get(), Launch::kPatienceMs), WAIT_OBJECT_0);
    DWORD result = 0;
    EXPECT_TRUE(GetExitCodeThread(thread.get(), &result));
    return result;
}

struct ErrorModeCase {
    std::string name;
    UINT inherited;
    UINT expected;
};

class LauncherErrorMode : public testing::TestWithParam<ErrorModeCase> {};

TEST_P(LauncherErrorMode, KeepsWhatItInheritedAndAddsItsThreeFlags) {
    const ErrorModeCase& c = GetParam();
    Installation install(LR"(D:\App)", {L"a.jar"});
    HeldStandin held(install);
    ASSERT_FALSE(HasFatalFailure());

    LaunchRequest request = launchRequestFor(install);
    request.suspended = true;
    Launch& launch = held.start(request);
    ASSERT_TRUE(launch.started());

    ASSERT_TRUE(runLoader(launch.process()));
    callInProcess(launch.process(), "SetErrorMode", c.inherited);
    ASSERT_EQ(callInProcess(launch.process(), "GetErrorMode", 0), c.inherited)
        << "the mode to inherit could not be put in place";
    launch.resume();

    // Once the stand-in runs, the launcher is past its start-up and waiting.
    ASSERT_TRUE(held.awaitStarted()) << "the stand-in never started";
    EXPECT_EQ(callInProcess(launch.process(), "GetErrorMode", 0), c.expected);

    held.release();
    const auto status = launch.awaitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0u);
}

constexpr UINT kOwnFlags = SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX;

INSTANTIATE_TEST_SUITE_P(
    Startup, LauncherErrorMode,
    testing::Values(ErrorModeCase{"NothingInherited", 0, kOwnFlags},
                    ErrorModeCase{"AlignmentFaultsInherited", SEM_NOALIGNMENTFAULTEXCEPT,
                                  kOwnFlags | SEM_NOALIGNMENTFAULTEXCEPT},
                    ErrorModeCase{"OneOfItsOwnInherited", SEM_NOOPENFILEERRORBOX, kOwnFlags}),
    caseName<ErrorModeCase>);

}  // namespace
}  // namespace korvane::e2e
