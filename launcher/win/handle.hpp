// Small owners for the system's handles: one policy per kind of handle says
// what its invalid value is and how it is released.
#pragma once

#include "system_calls.hpp"

#include <windows.h>

namespace korvane {

template <typename Policy>
class UniqueResource {
public:
    using Type = typename Policy::Type;

    UniqueResource() = default;
    explicit UniqueResource(Type value) : value_(value) {}
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~UniqueResource() { reset(); }

    Type get() const { return value_; }
    explicit operator bool() const { return value_ != Policy::invalid(); }

    // Gives up ownership without releasing: the value stays open.
    Type release() {
        Type value = value_;
        value_ = Policy::invalid();
        return value;
    }

    void reset(Type value = Policy::invalid()) {
        if (value_ != Policy::invalid()) Policy::close(value_);
        value_ = value;
    }

    Type* put() {
        reset();
        return &value_;
    }

private:
    Type value_ = Policy::invalid();
};

// Process, thread and duplicated handles: null when absent.
struct KernelHandlePolicy {
    using Type = HANDLE;
    static Type invalid() { return nullptr; }
    static void close(Type h) { sys::CloseHandle(h); }
};

// CreateFileW reports failure with INVALID_HANDLE_VALUE, not null.
struct FileHandlePolicy {
    using Type = HANDLE;
    static Type invalid() { return INVALID_HANDLE_VALUE; }
    static void close(Type h) { sys::CloseHandle(h); }
};

// FindFirstFileW's search handle must end with FindClose, not CloseHandle.
struct FindHandlePolicy {
    using Type = HANDLE;
    static Type invalid() { return INVALID_HANDLE_VALUE; }
    static void close(Type h) { ::FindClose(h); }
};

// CommandLineToArgvW allocates its array with LocalAlloc.
struct LocalMemoryPolicy {
    using Type = LPWSTR*;
    static Type invalid() { return nullptr; }
    static void close(Type p) { ::LocalFree(p); }
};

// GetEnvironmentStringsW's block is released by FreeEnvironmentStringsW.
struct EnvironmentBlockPolicy {
    using Type = LPWCH;
    static Type invalid() { return nullptr; }
    static void close(Type p) { ::FreeEnvironmentStringsW(p); }
};

using UniqueHandle = UniqueResource<KernelHandlePolicy>;
using UniqueFile = UniqueResource<FileHandlePolicy>;
using UniqueFind = UniqueResource<FindHandlePolicy>;
using UniqueArgv = UniqueResource<LocalMemoryPolicy>;
using UniqueEnvironmentStrings = UniqueResource<EnvironmentBlockPolicy>;

}  // namespace korvane
