// The system message as the system is asked for it: the calls the Windows
// layer makes, recorded by the fault seam, and what it makes of each answer.
#include "fault_seam.hpp"
#include "seam_log.hpp"
#include "system_message.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace korvane {
namespace {

using seam::SeamEvent;

class SystemMessageCalls : public testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1];
        ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
        temp_ = temp;
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"KORVANE_FAULTS", nullptr);
        SetEnvironmentVariableW(L"KORVANE_FAULT_LOG", nullptr);
        seam::reload();
        DeleteFileW(log_.c_str());
    }

    // systemMessage(code) with the seam's selection `faults`; the calls it
    // made are in calls_ afterwards.
    std::string messageWith(const std::wstring& faults, std::uint32_t code) {
        // A record of its own for each run: the seam keeps the last one open.
        static unsigned runs = 0;
        const std::wstring previous = log_;
        log_ = temp_ + L"korvane-seam-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++runs) +
               L".log";
        DeleteFileW(log_.c_str());
        SetEnvironmentVariableW(L"KORVANE_FAULTS", faults.c_str());
        SetEnvironmentVariableW(L"KORVANE_FAULT_LOG", log_.c_str());
        seam::reload();
        if (!previous.empty()) DeleteFileW(previous.c_str());
        const std::string text = systemMessage(code);
        calls_ = seam::readSeamLog(log_);
        return text;
    }

    // Every call asks the system's table with inserts left alone, no source
    // and no arguments, into a buffer of 300 units; `languages` in order.
    void expectAsked(std::uint32_t code, const std::vector<std::string>& languages) {
        std::vector<std::string> asked;
        char id[16];
        std::snprintf(id, sizeof id, "0x%x", static_cast<unsigned>(code));
        for (const SeamEvent& call : calls_) {
            SCOPED_TRACE(call.raw);
            EXPECT_EQ(call.call, "FormatMessageW");
            EXPECT_EQ(call.arg("flags"), "0x3200");
            EXPECT_EQ(call.arg("source"), "0");
            EXPECT_EQ(call.arg("id"), id);
            EXPECT_EQ(call.arg("size"), "300");
            EXPECT_EQ(call.arg("arguments"), "0");
            asked.push_back(call.arg("language"));
        }
        EXPECT_EQ(asked, languages);
    }

    std::wstring temp_;
    std::wstring log_;
    std::vector<SeamEvent> calls_;
};

TEST_F(SystemMessageCalls, AskTheSystemInUsEnglishFirstAndTakeItsAnswer) {
    const std::string text = messageWith(L"", ERROR_FILE_NOT_FOUND);
    expectAsked(ERROR_FILE_NOT_FOUND, {"0x409"});
    ASSERT_EQ(calls_.size(), 1u);
    ASSERT_FALSE(calls_[0].failed);
    std::string answer = calls_[0].result("text");
    ASSERT_FALSE(answer.empty());
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    EXPECT_EQ(text, answer);
}

TEST_F(SystemMessageCalls, AskInTheDefaultLanguageOnlyWhenUsEnglishFails) {
    EXPECT_EQ(messageWith(L"FormatMessageW#1=fail:15100;FormatMessageW#2=text:Default.\\r\\n", 0x20001001),
              "Default.");
    expectAsked(0x20001001, {"0x409", "0x0"});
}

TEST_F(SystemMessageCalls, GiveTheSignedCodeWhenNeitherLanguageAnswers) {
    EXPECT_EQ(messageWith(L"FormatMessageW=fail:317", 0xE0001002), "winapi error #-536866814");
    expectAsked(0xE0001002, {"0x409", "0x0"});
}

// The seam answers as the system does: a text that does not fit the
// caller's buffer with its NUL fails the call.
TEST_F(SystemMessageCalls, TakeAMessageOf299UnitsButNotOf300) {
    const std::wstring fits = L"FormatMessageW=text:" + std::wstring(297, L'a') + L"\\r\\n";
    EXPECT_EQ(messageWith(fits, 0x20001002), std::string(297, 'a'));
    expectAsked(0x20001002, {"0x409"});

    const std::wstring tooLong = L"FormatMessageW=text:" + std::wstring(298, L'a') + L"\\r\\n";
    EXPECT_EQ(messageWith(tooLong, 0x20001002), "winapi error #536875010");
    expectAsked(0x20001002, {"0x409", "0x0"});
}

TEST_F(SystemMessageCalls, KeepInnerLineBreaksAndDropTheTrailingOnes) {
    EXPECT_EQ(messageWith(L"FormatMessageW=text:One.\\r\\nTwo.\\n \\r\\n\\r", 0x20001003), "One.\r\nTwo.\n ");
}

}  // namespace
}  // namespace korvane
