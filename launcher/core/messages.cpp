/*
 * Composes the launcher's own texts: exit-status and error-code wordings, a failure message with a
 * fixed fallback for code 0, and stripping trailing line breaks from system messages.
 */
#include "messages.hpp"

#include "text.hpp"

namespace korvane {

std::string exitStatusText(std::uint32_t exitCode) {
    return "exit status " + signedDecimal(exitCode);
}

std::string winapiErrorText(std::uint32_t code) { return "winapi error #" + signedDecimal(code); }

std::string failureMessage(std::uint32_t code, SystemMessageFn message) {
    return code == 0 ? std::string(kInvalidArgument) : message(code);
}

std::u16string_view trimTrailingLineBreaks(std::u16string_view message) {
    // Only the view shrinks, never the text it points at: "a\r\n" gives "a".
    while (!message.empty() && (message.back() == u'\n' || message.back() == u'\r')) {
        message.remove_suffix(1);
    }
    return message;
}

}  // namespace korvane
