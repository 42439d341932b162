// The parts of the C++ runtime that Korvane.exe supplies itself, so that the
// statically linked libstdc++ brings no exception machinery along.
//
// The launcher is built without exceptions. libstdc++'s headers still call
// out-of-line helpers (std::__throw_length_error and the like) for the cases
// the standard answers with an exception; the library's own versions throw,
// and linking them pulls in the unwinder, the exception classes with their
// strings and the verbose terminate handler with its demangler and printf:
// most of the executable. These cases can only arise when
// memory runs out or a length is impossible, which the launcher cannot
// recover from, so each ends the process as every other failure does: a
// message box, then status 1. The box is built from constants alone, since
// nothing more can be allocated.
//
// Only the launcher links this file; the test programs keep the library's
// throwing helpers.

#include <windows.h>

#include <bits/functexcept.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// std::abort() would show the C runtime's own error box under another
// caption; this one matches the launcher's failure report.
[[noreturn]] void endProcess() {
    ::MessageBoxW(nullptr, L"out of memory", L"Korvane", 0);
    ::ExitProcess(1);
}

}  // namespace

// No new-handler is ever installed, so a failed allocation has nothing to
// retry. malloc(0) may give a null pointer, while new must give a unique
// one.
void* operator new(std::size_t size) {
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    endProcess();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

// Every helper of the library's functexcept.o: defining only some of them
// would let the linker pull that object in for the others, and it would then
// clash with these definitions.
namespace std {

void __throw_bad_alloc() { endProcess(); }
void __throw_bad_array_new_length() { endProcess(); }
void __throw_bad_cast() { endProcess(); }
void __throw_bad_typeid() { endProcess(); }
void __throw_bad_exception() { endProcess(); }
void __throw_logic_error(const char*) { endProcess(); }
void __throw_domain_error(const char*) { endProcess(); }
void __throw_invalid_argument(const char*) { endProcess(); }
void __throw_length_error(const char*) { endProcess(); }
void __throw_out_of_range(const char*) { endProcess(); }
void __throw_out_of_range_fmt(const char*, ...) { endProcess(); }
void __throw_runtime_error(const char*) { endProcess(); }
void __throw_range_error(const char*) { endProcess(); }
void __throw_overflow_error(const char*) { endProcess(); }
void __throw_underflow_error(const char*) { endProcess(); }

}  // namespace std
