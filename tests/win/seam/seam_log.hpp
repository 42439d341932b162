// Reading the fault seam's record (its format is described in
// fault_seam.cpp): one event per call, its arguments and what it gave back.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace korvane::seam {

struct SeamEvent {
    std::string call;
    std::map<std::string, std::string> in;   // the arguments
    std::map<std::string, std::string> out;  // what the call gave back
    bool failed = false;
    std::string raw;  // the line as written

    const std::string& arg(const std::string& key) const { return find(in, key); }
    const std::string& result(const std::string& key) const { return find(out, key); }

private:
    static const std::string& find(const std::map<std::string, std::string>& fields, const std::string& key) {
        static const std::string missing = "<missing>";
        const auto it = fields.find(key);
        return it == fields.end() ? missing : it->second;
    }
};

// "Call key=value ... => key=value ...", texts in double quotes with
// backslash escapes.
inline SeamEvent parseEvent(const std::string& line) {
    SeamEvent event;
    event.raw = line;
    std::size_t pos = 0;
    auto token = [&]() {
        std::string text;
        while (pos < line.size() && line[pos] != ' ') {
            if (line[pos] != '"') {
                text += line[pos++];
                continue;
            }
            for (++pos; pos < line.size() && line[pos] != '"'; ++pos) {
                if (line[pos] == '\\' && pos + 1 < line.size()) {
                    const char c = line[++pos];
                    text += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
                } else {
                    text += line[pos];
                }
            }
            ++pos;  // the closing quote
        }
        ++pos;  // the space
        return text;
    };
    event.call = token();
    bool after = false;
    while (pos < line.size()) {
        const std::string word = token();
        if (word == "=>") {
            after = true;
            continue;
        }
        const auto equals = word.find('=');
        if (equals == std::string::npos) {
            if (after && word == "fail") event.failed = true;
            continue;
        }
        (after ? event.out : event.in)[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return event;
}

// Every event of the record at `path`; none when there is no record.
inline std::vector<SeamEvent> readSeamLog(const std::wstring& path) {
    std::vector<SeamEvent> events;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return events;
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
    CloseHandle(file);
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        events.push_back(parseEvent(bytes.substr(start, end - start)));
    }
    return events;
}

}  // namespace korvane::seam
