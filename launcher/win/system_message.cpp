#include "system_message.hpp"

#include "messages.hpp"
#include "system_calls.hpp"
#include "text.hpp"
#include "wide.hpp"

namespace korvane {

namespace {

constexpr DWORD kMessageFlags =
    FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_IGNORE_INSERTS;
constexpr DWORD kMessageBufferUnits = 300;
constexpr DWORD kLanguageUsEnglish = 0x0409;

// FormatMessageW into a buffer of our own: a message that needs more than
// 299 units with its NUL makes the call fail rather than allocate.
bool formatSystemMessage(DWORD code, DWORD language, std::string& out) {
    wchar_t buffer[kMessageBufferUnits];
    const DWORD written = sys::FormatMessageW(kMessageFlags, nullptr, code, language, buffer,
                                           kMessageBufferUnits, nullptr);
    if (written == 0) return false;
    const std::u16string units(buffer, buffer + written);
    out = utf16ToUtf8(trimTrailingLineBreaks(units));
    return true;
}

}  // namespace

std::string systemMessage(std::uint32_t code) {
    std::string text;
    if (formatSystemMessage(code, kLanguageUsEnglish, text)) return text;
    if (formatSystemMessage(code, 0, text)) return text;
    return winapiErrorText(code);
}

std::string failureMessage(std::uint32_t code) {
    return failureMessage(code, systemMessage);
}

void errBox(std::string_view text) {
    const std::wstring message = toWide(text);
    const std::wstring caption = toWide(kCaption);
    // Style 0: one OK button, no icon, application-modal; no owner window.
    // Whatever the box returns, even 0 when it cannot be shown, ends alike.
    sys::MessageBoxW(nullptr, message.c_str(), caption.c_str(), 0);
    ::ExitProcess(1);
}

}  // namespace korvane
