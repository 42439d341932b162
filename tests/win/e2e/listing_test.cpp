// Which entries of the folder "lib" reach the class path, seen at the stand-in
// runtime: the launcher lists every entry itself and keeps the names that end
// in ".jar", whatever the entry is, and takes its own folder's path literally.
#include "bench.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace korvane::e2e {
namespace {

// The class path the stand-in was given, from its split command line.
std::wstring classPathOf(const StandinRecord& record) {
    EXPECT_TRUE(record.splitOk);
    if (record.argv.size() != 6) {
        ADD_FAILURE() << "the stand-in got " << record.argv.size() << " arguments, not 6";
        return {};
    }
    EXPECT_EQ(record.argv[3], L"-classpath");
    EXPECT_EQ(record.argv[5], kMainClass);
    return record.argv[4];
}

void note(const std::string& text) { std::printf("[ note     ] %s\n", text.c_str()); }

// ---- Entries of every kind -----------------------------------------------------

enum class Kind { File, Folder, FolderWithAJar };

struct Entry {
    const wchar_t* name;
    Kind kind;
    DWORD attributes;  // set after creation; 0 leaves the system's own
};

// The system's own "*.jar" search, which ignores case and also matches the
// 8.3 short names: the names it finds in `folder`.
std::vector<std::wstring> systemMatches(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    const HANDLE find = FindFirstFileW((folder + L"\\*.jar").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do names.emplace_back(entry.cFileName);
    while (FindNextFileW(find, &entry));
    FindClose(find);
    return names;
}

bool contains(const std::vector<std::wstring>& list, const std::wstring& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Folders, hidden, system and read-only entries are listed like any file; a
// folder's own content is not. What the system's own search would add (a
// short name ending in ".JAR", names in other letter case) stays out.
TEST(JarListing, TakesEveryKindOfEntryByItsLongNameOnly) {
    const Entry entries[] = {
        {L"a.jar", Kind::File, 0},
        {L"plugins.jar", Kind::FolderWithAJar, 0},
        {L"h.jar", Kind::File, FILE_ATTRIBUTE_HIDDEN},
        {L"s.jar", Kind::File, FILE_ATTRIBUTE_SYSTEM},
        {L"hs.jar", Kind::File, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
        {L"r.jar", Kind::File, FILE_ATTRIBUTE_READONLY},
        {L"hf.jar", Kind::Folder, FILE_ATTRIBUTE_HIDDEN},
        {L".dot.jar", Kind::File, 0},
        {L"library.jarfile", Kind::File, 0},
        {L"LIB.JAR", Kind::File, 0},
        {L"classes", Kind::FolderWithAJar, 0},
    };
    Installation install(LR"(D:\App)");
    install.makeEmptyLib();
    const std::wstring lib = install.libFolder();
    for (const Entry& e : entries) {
        const std::wstring path = lib + L"\\" + e.name;
        if (e.kind == Kind::File) {
            writeFile(path);
        } else {
            makeFolders(path);
            if (e.kind == Kind::FolderWithAJar) writeFile(path + L"\\inner.jar");
        }
        if (e.attributes != 0) {
            ASSERT_TRUE(SetFileAttributesW(path.c_str(), e.attributes)) << narrow(path) << ": " << GetLastError();
            const DWORD kept = GetFileAttributesW(path.c_str());
            if (kept == INVALID_FILE_ATTRIBUTES || (kept & e.attributes) != e.attributes)
                note("the file system does not keep the attributes of " + narrow(e.name));
        }
    }
    // Without a short name that ends in ".JAR" this case shows less.
    wchar_t shortPath[MAX_PATH];
    const std::wstring longPath = lib + L"\\library.jarfile";
    const DWORD n = GetShortPathNameW(longPath.c_str(), shortPath, MAX_PATH);
    const std::wstring shortName(shortPath, n < MAX_PATH ? n : 0);
    if (shortName.size() < 4 || shortName.compare(shortName.size() - 4, 4, L".JAR") != 0)
        note("library.jarfile has no short name ending in .JAR here: " + narrow(shortName));
    if (!contains(systemMatches(lib), L"library.jarfile"))
        note("the system's own *.jar search does not find library.jarfile here");
    install.installStandin();

    const StandinRecord record = recordOfCleanLaunch(install);
    EXPECT_EQ(classPathOf(record),
              LR"(D:\App\lib\.dot.jar;D:\App\lib\a.jar;D:\App\lib\h.jar;D:\App\lib\hf.jar;D:\App\lib\hs.jar;)"
              LR"(D:\App\lib\plugins.jar;D:\App\lib\r.jar;D:\App\lib\s.jar)");
}

// Every entry is read, not only those of the system's first batch.
TEST(JarListing, ReadsAFolderOfManyEntriesToTheEnd) {
    constexpr int kCount = 600;
    Installation install(LR"(D:\App)");
    install.makeEmptyLib();
    std::wstring expected;
    for (int i = kCount - 1; i >= 0; --i) {
        wchar_t name[32];
        std::swprintf(name, std::size(name), L"j%04d.jar", i);
        writeFile(install.libFolder() + L"\\" + name);
    }
    for (int i = 0; i < kCount; ++i) {
        wchar_t name[32];
        std::swprintf(name, std::size(name), L"j%04d.jar", i);
        if (!expected.empty()) expected += L';';
        expected += install.libFolder() + L"\\" + name;
    }
    install.installStandin();
    const StandinRecord record = recordOfCleanLaunch(install);
    EXPECT_EQ(classPathOf(record), expected);
}

// ---- Pattern characters outside the pattern ----------------------------------

class LiteralNames : public testing::TestWithParam<FolderCase> {};

// Brackets in the installation folder's path and in entry names have no
// pattern meaning: only the file-name pattern "*.jar" is matched.
TEST_P(LiteralNames, BracketsStandForThemselves) {
    const auto& c = GetParam();
    Installation install(c.folder, c.jars);
    const StandinRecord record = recordOfCleanLaunch(install);
    EXPECT_EQ(classPathOf(record), c.classPath);
    EXPECT_EQ(record.commandLine, c.rawCommandLine);
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, LiteralNames,
    testing::Values(
        // The space makes the class path one quoted element.
        FolderCase{"FolderWithBracketsAndSpace",
                   LR"(D:\Apps [x64]\App)",
                   {L"app.jar"},
                   LR"(D:\Apps [x64]\App\lib\app.jar)",
                   LR"("D:\Apps [x64]\App\jre\bin\javaw.exe" -server -Xmx512m -classpath "D:\Apps [x64]\App\lib\app.jar" com.tesmond.korvane.pc.Korvane)"},
        // As a pattern, "[]" would be malformed and match nothing.
        FolderCase{"FolderNamedLikeAnEmptyClass",
                   LR"(D:\[]\App)",
                   {L"app.jar"},
                   LR"(D:\[]\App\lib\app.jar)",
                   LR"(D:\[]\App\jre\bin\javaw.exe -server -Xmx512m -classpath D:\[]\App\lib\app.jar com.tesmond.korvane.pc.Korvane)"},
        // As a pattern, "[a-z]" would match "a" to "z" and not itself.
        FolderCase{"FolderNamedLikeARange",
                   LR"(D:\[a-z]\[^x]\App)",
                   {L"app.jar"},
                   LR"(D:\[a-z]\[^x]\App\lib\app.jar)",
                   LR"(D:\[a-z]\[^x]\App\jre\bin\javaw.exe -server -Xmx512m -classpath D:\[a-z]\[^x]\App\lib\app.jar com.tesmond.korvane.pc.Korvane)"},
        FolderCase{"EntryNamesWithBrackets",
                   LR"(D:\App)",
                   {L"app.jar", L"[x].jar", L"[!a].jar", L"[].jar"},
                   LR"(D:\App\lib\[!a].jar;D:\App\lib\[].jar;D:\App\lib\[x].jar;D:\App\lib\app.jar)",
                   LR"(D:\App\jre\bin\javaw.exe -server -Xmx512m -classpath D:\App\lib\[!a].jar;D:\App\lib\[].jar;D:\App\lib\[x].jar;D:\App\lib\app.jar com.tesmond.korvane.pc.Korvane)"}),
    caseName<FolderCase>);

}  // namespace
}  // namespace korvane::e2e
