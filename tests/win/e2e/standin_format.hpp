// What the stand-in runtime and the end-to-end driver agree on: the names of
// the files beside the stand-in and the flags of its standard-handle records.
// The layout of the record itself is described in standin/standin.cpp.
#pragma once

#include <cstdint>

namespace korvane::standin {

inline constexpr char kRecordMagic[] = "KSR1";
inline constexpr wchar_t kRecordFileName[] = L"standin.rec";
inline constexpr wchar_t kControlFileName[] = L"standin.ctl";

// The split of the command line failed: the argument count in its place.
inline constexpr std::uint32_t kSplitFailed = 0xFFFFFFFFu;

// Flags of one standard-handle record.
inline constexpr std::uint32_t kHandleValid = 0x1;        // neither null nor INVALID_HANDLE_VALUE
inline constexpr std::uint32_t kHandleIsConsole = 0x2;    // GetConsoleMode succeeded
inline constexpr std::uint32_t kHandleWriteOk = 0x4;      // one byte written (output and error)
inline constexpr std::uint32_t kHandleReadOk = 0x8;       // ReadFile succeeded (input)
inline constexpr std::uint32_t kHandleReadEof = 0x10;     // ... and gave 0 bytes
inline constexpr std::uint32_t kHandleReadBlocked = 0x20;  // ReadFile had not returned after 2 s

}  // namespace korvane::standin
