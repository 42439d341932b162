// The launcher's own error mode, seen from outside its process. Wine starts
// every child with mode 0, so the mode a launcher "inherits" is put in place
// here before its first instruction runs, and read back while it waits for
// the Java process, both by a thread of ours running inside the launcher.

#include "bench.hpp"

namespace korvane::e2e {
namespace {

// kernel32 is mapped at the same address in every process of one bitness,
// so its SetErrorMode and GetErrorMode can be the start routine of a remote
// thread; the thread's exit code is the function's result.
DWORD callInProcess(HANDLE process, const char* function, UINT argument) {
    const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), function)));
    EXPECT_NE(routine, nullptr) << function;
    const UniqueHandle thread(CreateRemoteThread(process, nullptr, 0, routine,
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
