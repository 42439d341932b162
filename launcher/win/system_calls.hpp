// The system calls whose failures the launcher reports or whose answers it
// must survive, each called as sys::Name at its one place in the Windows
// layer.
//
// In the product these are the system's own functions, so a call compiles
// to exactly what calling the function directly would. A test build defines
// KORVANE_FAULT_SEAM: the names are then only declared here, with the
// system's own types, and the test program links definitions that record
// each call and can make it fail with a chosen code or answer a chosen
// value.
#pragma once

#include <windows.h>
#include <shellapi.h>

namespace korvane::sys {

#ifndef KORVANE_FAULT_SEAM

using ::CloseHandle;
using ::CommandLineToArgvW;
using ::CreateFileW;
using ::CreateProcessW;
using ::DuplicateHandle;
using ::FormatMessageW;
using ::GetEnvironmentVariableW;
using ::GetExitCodeProcess;
using ::GetFileAttributesExW;
using ::GetModuleFileNameW;
using ::GetProcessTimes;
using ::MessageBoxW;
using ::WaitForSingleObject;

#else

decltype(::CloseHandle) CloseHandle;
decltype(::CommandLineToArgvW) CommandLineToArgvW;
decltype(::CreateFileW) CreateFileW;
decltype(::CreateProcessW) CreateProcessW;
decltype(::DuplicateHandle) DuplicateHandle;
decltype(::FormatMessageW) FormatMessageW;
decltype(::GetEnvironmentVariableW) GetEnvironmentVariableW;
decltype(::GetExitCodeProcess) GetExitCodeProcess;
decltype(::GetFileAttributesExW) GetFileAttributesExW;
decltype(::GetModuleFileNameW) GetModuleFileNameW;
decltype(::GetProcessTimes) GetProcessTimes;
decltype(::MessageBoxW) MessageBoxW;
decltype(::WaitForSingleObject) WaitForSingleObject;

#endif

}  // namespace korvane::sys
