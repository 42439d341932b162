/*
 * Checks four path helpers on Windows-style text: volumeName, normalizePath, joinPath and
 * parentFolder. Each parameterised suite holds a table of case structs, and each row runs through
 * every TEST_P body of its fixture. PrintTo overloads make GoogleTest label a failing row by its
 * input rather than by raw bytes. The join suite derives its guard expectation itself by comparing
 * joinPath with normalizePath of a plain backslash join. The folder suite chains parentFolder into
 * joinPath, in the same order a caller building the jar folder would use.
 */
#include "paths.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {
namespace {

// UTF-8 of U+10348 (four bytes) and of U+FFFD, the stand-in for an unpaired
// surrogate in a name the system reported.
#define GOTHIC_HWAIR "\xF0\x90\x8D\x88"
// Each macro is its own string literal, and adjacent literals are joined only after escapes are
// read. So in R"(D:\a)" REPLACEMENT R"(b\start.exe)" the following 'b' stays a separate character
// and is not taken into the \xBD escape.
#define REPLACEMENT "\xEF\xBF\xBD"

// ---------------------------------------------------------------------------
// Volume name and normal form

struct NormalCase {
    // The input text. volume and normal are the exact results volumeName and normalizePath must
    // give for it.
    std::string text;
    std::string volume;
    std::string normal;
};

// GoogleTest finds this overload by argument-dependent lookup in the same namespace. Only the
// input is printed, since the EXPECT_EQ messages already show the expected and actual values.
void PrintTo(const NormalCase& c, std::ostream* os) { *os << "text [" << c.text << "]"; }

class NormalizeTest : public ::testing::TestWithParam<NormalCase> {};

// Both functions read the same text, so a row pins down how the volume prefix is split off and how
// the rest is reduced.
TEST_P(NormalizeTest, VolumeNameAndNormalForm) {
    const NormalCase& c = GetParam();
    EXPECT_EQ(volumeName(c.text), c.volume);
    EXPECT_EQ(normalizePath(c.text), c.normal);
}

// Every row's expected normal form must be a fixed point. That is why no row lists a bare "D:" as
// a normal form: normalising "D:" gives "D:.".
TEST_P(NormalizeTest, NormalFormIsStable) {
    const std::string normal = GetParam().normal;
    EXPECT_EQ(normalizePath(normal), normal);
}

// Traced examples: in "a\..\..\b" the first ".." cancels a and the second is kept, giving "..\b".
// In "\..\a" the ".." is dropped at the root. "\\server" without a share is no volume and falls
// back to the rooted "\server". In "\\?\UNC\server\share\..\..\x" the volume is only "\\?\UNC", so
// both ".." climb over share and server.
INSTANTIATE_TEST_SUITE_P(
    Basic, NormalizeTest,
    ::testing::Values(NormalCase{"", "", "."},
                      NormalCase{".", "", "."},
                      NormalCase{"a/./b/", "", R"(a\b)"},
                      NormalCase{"a//b", "", R"(a\b)"},
                      NormalCase{R"(a\b\..\x)", "", R"(a\x)"},
                      NormalCase{R"(a\..)", "", "."},
                      NormalCase{R"(a\..\..\b)", "", R"(..\b)"},
                      NormalCase{R"(..\..\a)", "", R"(..\..\a)"},
                      NormalCase{R"(\)", "", R"(\)"},
                      NormalCase{R"(\\\)", "", R"(\)"},
                      NormalCase{R"(\..\a)", "", R"(\a)"},
                      NormalCase{"D:", "D:", "D:."},
                      NormalCase{R"(D:..\a)", "D:", R"(D:..\a)"},
                      NormalCase{R"(D:a\..\..)", "D:", "D:.."},
                      NormalCase{"D:/", "D:", R"(D:\)"},
                      NormalCase{R"(D:\\)", "D:", R"(D:\)"},
                      NormalCase{R"(D:\..\..\x)", "D:", R"(D:\x)"},
                      NormalCase{R"(d:\A\.\B\..\X\)", "d:", R"(d:\A\X)"},
                      NormalCase{"D:/Program Files/App/", "D:", R"(D:\Program Files\App)"},
                      NormalCase{R"(1:\x)", "", R"(1:\x)"},
                      NormalCase{R"(D:\App\app.exe)", "D:", R"(D:\App\app.exe)"},
                      NormalCase{R"(\\server\share)", R"(\\server\share)", R"(\\server\share)"},
                      NormalCase{"//server/share", "//server/share", R"(\\server\share)"},
                      NormalCase{R"(\\server\share\)", R"(\\server\share)", R"(\\server\share\)"},
                      NormalCase{R"(\\server\share\..)", R"(\\server\share)", R"(\\server\share\)"},
                      NormalCase{R"(\\server\share\\x\..\y)", R"(\\server\share)",
                                 R"(\\server\share\y)"},
                      NormalCase{R"(\/server/share//x/)", R"(\/server/share)", R"(\\server\share\x)"},
                      NormalCase{R"(\\server\share\App\app.exe)", R"(\\server\share)",
                                 R"(\\server\share\App\app.exe)"},
                      NormalCase{R"(\\server)", "", R"(\server)"},
                      NormalCase{R"(\\server\)", "", R"(\server)"},
                      NormalCase{R"(\\server\\share)", "", R"(\server\share)"},
                      NormalCase{R"(\\server\.share\x)", "", R"(\server\.share\x)"},
                      NormalCase{R"(\\?\D:\App\..\app.exe)", R"(\\?\D:)", R"(\\?\D:\app.exe)"},
                      NormalCase{R"(\\?\UNC\server\share\..\..\x)", R"(\\?\UNC)", R"(\\?\UNC\x)"},
                      NormalCase{"*.jar", "", "*.jar"},
                      NormalCase{R"(a\..jar\.jar)", "", R"(a\..jar\.jar)"}));

// The colon rows bracket the ASCII letters: '@' and '[' lie on either side of A–Z, and '`' and '{'
// on either side of a–z. None of them starts a drive. A forward slash also ends the share name, so
// "\\server\sh/are" has the share "sh".
INSTANTIATE_TEST_SUITE_P(
    VolumeForms, NormalizeTest,
    ::testing::Values(NormalCase{"D", "", "D"},
                      NormalCase{":", "", ":"},
                      NormalCase{"z:", "z:", "z:."},
                      NormalCase{"\xC4:\\x", "", "\xC4:\\x"},  // a non-ASCII byte is no drive letter
                      NormalCase{"@:", "", "@:"},
                      NormalCase{"[:", "", "[:"},
                      NormalCase{"`:", "", "`:"},
                      NormalCase{"{:", "", "{:"},
                      NormalCase{R"(/\server/share)", R"(/\server/share)", R"(\\server\share)"},
                      NormalCase{R"(\\\server\share)", "", R"(\server\share)"},
                      NormalCase{R"(\\s\t)", R"(\\s\t)", R"(\\s\t)"},  // shortest share
                      NormalCase{R"(\\s\)", "", R"(\s)"},
                      NormalCase{R"(\\.\t)", "", R"(\\.\t)"},  // the device namespace, see below
                      NormalCase{R"(\\server\share.x\y)", R"(\\server\share.x)", R"(\\server\share.x\y)"},
                      NormalCase{R"(\\server\sh/are)", R"(\\server\sh)", R"(\\server\sh\are)"},
                      NormalCase{R"(\\?\D:)", R"(\\?\D:)", R"(\\?\D:)"},
                      NormalCase{R"(\\?\UNC\server\share\App)", R"(\\?\UNC)", R"(\\?\UNC\server\share\App)"}));

// In "..\..\a\..\.." only a is removable, so one ".." cancels it and the other joins the two kept
// ones, giving three. A later "C:" element is an ordinary name. In the last row the \xC0 element
// is cancelled like any other.
INSTANTIATE_TEST_SUITE_P(
    Elements, NormalizeTest,
    ::testing::Values(
        // A kept ".." is never cancelled; one above a removed element is.
        NormalCase{R"(a\..\..\b\..)", "", ".."},
        NormalCase{R"(..\..\a\..\..)", "", R"(..\..\..)"},
        NormalCase{R"(D:a\..\..\b\..\..)", "D:", R"(D:..\..)"},
        NormalCase{R"(\a\b\..\..\..\c)", "", R"(\c)"},
        NormalCase{R"(D:\a\..)", "D:", R"(D:\)"},
        NormalCase{R"(\\server\share\..\..\x\.)", R"(\\server\share)", R"(\\server\share\x)"},
        NormalCase{R"(.\.\.)", "", "."},
        NormalCase{"./", "", "."},
        NormalCase{R"(a\...\b)", "", R"(a\...\b)"},
        NormalCase{R"(.a\a.\..b)", "", R"(.a\a.\..b)"},
        NormalCase{R"(D:\App\C:\x)", "D:", R"(D:\App\C:\x)"},
        NormalCase{R"(D:\My Apps (old)\2.0\?*[x]\)", "D:", R"(D:\My Apps (old)\2.0\?*[x])"},
        // Bytes outside ASCII, valid UTF-8 or not, are ordinary characters.
        NormalCase{"D:/" GOTHIC_HWAIR "/" REPLACEMENT "/x", "D:",
                   "D:\\" GOTHIC_HWAIR "\\" REPLACEMENT "\\x"},
        NormalCase{"\xFF\xFE/\xC0\\..\\x\x80", "", "\xFF\xFE\\x\x80"}));

// The device namespace has no volume name, yet its "\\.\name" prefix stays,
// so that the result still names the same file; ".." stops at the prefix.
INSTANTIATE_TEST_SUITE_P(
    DeviceNamespace, NormalizeTest,
    ::testing::Values(NormalCase{R"(\\.\D:\App\app.exe)", "", R"(\\.\D:\App\app.exe)"},
                      NormalCase{R"(\\.\D:\App)", "", R"(\\.\D:\App)"},
                      NormalCase{R"(\\.\D:)", "", R"(\\.\D:)"},
                      NormalCase{R"(\\.\D:\)", "", R"(\\.\D:\)"},
                      NormalCase{R"(//./D:/App//./x/)", "", R"(\\.\D:\App\x)"},
                      NormalCase{R"(\\.\D:\App\..\..\..\x)", "", R"(\\.\D:\x)"},
                      NormalCase{R"(\\.\PhysicalDrive0)", "", R"(\\.\PhysicalDrive0)"},
                      // Not a device name: an empty one, or one that begins
                      // with "."; these stay rooted paths.
                      NormalCase{R"(\\.\)", "", R"(\)"},
                      NormalCase{R"(\\.\\D:\x)", "", R"(\D:\x)"},
                      NormalCase{R"(\\.\..\x)", "", R"(\x)"},
                      NormalCase{R"(\\.D:\x)", "", R"(\.D:\x)"}));

// A normal form that is exactly a drive is read as a bare drive next time.
TEST(NormalizePath, DriveLeftAloneIsReadAsBareDriveAgain) {
    // Each spelling puts "D:" after a removed element, so it is read as a name. Once the leading
    // element is gone, though, the result is exactly "D:".
    for (const char* text : {R"(.\D:)", R"(a\..\D:)", "./D:/"}) {
        SCOPED_TRACE(text);
        const std::string once = normalizePath(text);
        EXPECT_EQ(once, "D:");
        // On the second pass "D:" is a bare drive with an empty rest, which gives "D:." as in the
        // Basic table. A single pass is therefore not always a fixed point here.
        EXPECT_EQ(normalizePath(once), "D:.");
    }
}

// Deep nesting resolved by as deep a climb: checks the step-back and the
// fixed prefix far from the start of the text.
TEST(NormalizePath, LongTextsResolveCompletely) {
    // At this depth the first input is 400003 + 600000 + 1 = 1000004 bytes long.
    constexpr int kDepth = 100000;
    std::string down = R"(D:\)";
    std::string up;
    for (int i = 0; i < kDepth; ++i) {
        down += "abc\\";
        up += "..\\";
    }
    // The first 100000 ".." cancel every abc, and the second 100000 are dropped at the drive root,
    // leaving D:\x.
    EXPECT_EQ(normalizePath(down + up + up + "x"), R"(D:\x)");
    // Without "D:\" the path is relative, so the second batch of ".." is kept: 100000 times "..\"
    // is 300000 bytes, plus "x" makes 3*kDepth+1.
    EXPECT_EQ(normalizePath(down.substr(3) + up + up + "x").size(), 3u * kDepth + 1);

    std::string dots;
    // That is 200000 bytes of current-folder elements, all of which must vanish.
    for (int i = 0; i < kDepth; ++i) dots += "./";
    EXPECT_EQ(normalizePath(dots), ".");
    // The share prefix must survive intact after 100000 removed elements that follow it.
    EXPECT_EQ(normalizePath(R"(\\server\share\)" + dots + "x"), R"(\\server\share\x)");
}

// ---------------------------------------------------------------------------
// Join

struct JoinCase {
    // Passed unchanged to joinPath. An empty entry is a legitimate part.
    std::vector<std::string_view> parts;
    std::string result;
    bool guard;  // the result keeps a rooted first part apart from the rest
};

// Each part is bracketed so that empty parts show as "[]" in the failure label.
void PrintTo(const JoinCase& c, std::ostream* os) {
    *os << "parts";
    for (std::string_view part : c.parts) *os << " [" << part << "]";
}

class JoinTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinTest, Result) {
    const JoinCase& c = GetParam();
    EXPECT_EQ(joinPath(c.parts), c.result);
}

// Without the guard the result is the plain normalised join; with it, that
// plain join would have been a share or a device path.
TEST_P(JoinTest, GuardAppliesExactlyWhereMarked) {
    // The plain join skips leading empty parts and puts one backslash before each later part,
    // empty or not. For {"\", "server\share"} it gives "\\server\share", which normalises to a
    // share, while joinPath gives "\server\share", so the guard must be set.
    const JoinCase& c = GetParam();
    std::string plain;
    bool seenPart = false;
    for (std::string_view part : c.parts) {
        if (!seenPart && part.empty()) continue;
        if (seenPart) plain += '\\';
        plain += part;
        seenPart = true;
    }
    // With no non-empty part, joinPath gives "" while normalizePath("") would give ".". The
    // comparison cannot be used here, so only the missing guard is checked.
    if (!seenPart) {
        EXPECT_FALSE(c.guard);
        return;
    }
    // The guard is set exactly when joinPath differs from the normalised plain join, in either
    // direction.
    EXPECT_EQ(joinPath(c.parts) != normalizePath(plain), c.guard);
}

// "D:." plus lib gives "D:lib", because the plain "D:.\lib" stays drive-relative; "D:" plus lib
// gives "D:\lib". In the last row the guarded result keeps a ".." after the root, which
// normalizePath alone would drop, as "\..\a" gives "\a" shows.
INSTANTIATE_TEST_SUITE_P(
    Basic, JoinTest,
    ::testing::Values(JoinCase{{}, "", false},
                      JoinCase{{"", ""}, "", false},
                      JoinCase{{"", "a"}, "a", false},
                      JoinCase{{"a", "", "b"}, R"(a\b)", false},
                      JoinCase{{R"(D:\App)", "lib"}, R"(D:\App\lib)", false},
                      JoinCase{{R"(D:\App\)", "lib"}, R"(D:\App\lib)", false},
                      JoinCase{{R"(D:\)", "lib"}, R"(D:\lib)", false},
                      JoinCase{{"D:", "lib"}, R"(D:\lib)", false},
                      JoinCase{{"D:.", "lib"}, "D:lib", false},
                      JoinCase{{"D:", ""}, R"(D:\)", false},
                      JoinCase{{R"(D:\App\lib)", "*.jar"}, R"(D:\App\lib\*.jar)", false},
                      JoinCase{{R"(D:\App)", "jre", "bin", "javaw.exe"}, R"(D:\App\jre\bin\javaw.exe)", false},
                      JoinCase{{R"(D:\App\lib)", ".jar"}, R"(D:\App\lib\.jar)", false},
                      JoinCase{{R"(\\server\share\)", "lib"}, R"(\\server\share\lib)", false},
                      JoinCase{{R"(\\server\share)", "x"}, R"(\\server\share\x)", false},
                      JoinCase{{R"(\\server\share)", ""}, R"(\\server\share\)", false},
                      JoinCase{{R"(\\?\D:\App)", "lib"}, R"(\\?\D:\App\lib)", false},
                      JoinCase{{".", "lib"}, "lib", false},
                      JoinCase{{"a/b", "../x"}, R"(a\x)", false},
                      JoinCase{{R"(D:\a)", "..", "..", "b"}, R"(D:\b)", false},
                      JoinCase{{R"(\)", "lib"}, R"(\lib)", false},
                      JoinCase{{R"(\)", R"(server\share)"}, R"(\server\share)", true},
                      JoinCase{{"/", "server/share"}, R"(\server\share)", true},
                      JoinCase{{R"(\)", "jre", "bin", "javaw.exe"}, R"(\jre\bin\javaw.exe)", true},
                      JoinCase{{R"(\\server)", "share"}, R"(\server\share)", true},
                      JoinCase{{R"(\\server)", "share", "x"}, R"(\server\share\x)", true},
                      JoinCase{{R"(\\a)", R"(b\..\..\x)"}, R"(\a\..\x)", true}));

// Leading empty parts are skipped, so a share in the third part is still first and needs no guard.
// "\" plus ".\D:\x" is guarded because the plain "\\.\D:\x" would be a device path.
INSTANTIATE_TEST_SUITE_P(
    Further, JoinTest,
    ::testing::Values(
        // The guard's result is not normalised again: a drive root stays.
        JoinCase{{R"(\\a)", R"(D:\)"}, R"(\a\D:\)", true},
        JoinCase{{R"(\)", R"(a\b\..)"}, R"(\a)", true},
        JoinCase{{"a/b"}, R"(a\b)", false},
        JoinCase{{"", "", R"(\\server\share)", "lib"}, R"(\\server\share\lib)", false},
        JoinCase{{R"(\\server\share)", ".."}, R"(\\server\share\)", false},
        JoinCase{{R"(\\server)", ""}, R"(\server)", false},
        JoinCase{{R"(D:\App)", R"(C:\x)"}, R"(D:\App\C:\x)", false},
        JoinCase{{R"(D:\App)", "lib", ""}, R"(D:\App\lib)", false},
        JoinCase{{"D:" GOTHIC_HWAIR, "lib"}, "D:" GOTHIC_HWAIR "\\lib", false},
        // A device path stays one; two parts that are not never make one.
        JoinCase{{R"(\\.\D:\App)", "lib"}, R"(\\.\D:\App\lib)", false},
        JoinCase{{R"(\\.\D:\)", "lib"}, R"(\\.\D:\lib)", false},
        JoinCase{{R"(\\.\D:)", "lib"}, R"(\\.\D:\lib)", false},
        JoinCase{{R"(\\.\D:)", ""}, R"(\\.\D:\)", false},
        JoinCase{{R"(\\.\D:\App)", R"(..\..\..\x)"}, R"(\\.\D:\x)", false},
        JoinCase{{"//./D:/App", "jre", "bin", "javaw.exe"}, R"(\\.\D:\App\jre\bin\javaw.exe)", false},
        JoinCase{{R"(\)", R"(.\D:\x)"}, R"(\D:\x)", true},
        JoinCase{{"/", "./D:"}, R"(\D:)", true}));

// joinPath also accepts a braced list directly, and an empty list gives "".
TEST(JoinPath, TakesABracedList) {
    EXPECT_EQ(joinPath({R"(\\server\share\App)", "jre", "bin", "javaw.exe"}),
              R"(\\server\share\App\jre\bin\javaw.exe)");
    // The guard applies through the braced-list form too.
    EXPECT_EQ(joinPath({R"(\)", R"(server\share)"}), R"(\server\share)");
    EXPECT_EQ(joinPath({}), "");
}

// ---------------------------------------------------------------------------
// Parent folder of the executable, and the jar folder composed from it

struct FolderCase {
    // The path given to parentFolder. folder is its expected result, and jarFolder is that folder
    // joined with "lib".
    std::string executable;
    std::string volume;
    std::string folder;
    std::string jarFolder;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << "executable [" << c.executable << "]"; }

class ParentFolderTest : public ::testing::TestWithParam<FolderCase> {};

// parentFolder's result is fed straight to joinPath. Each row therefore also checks that a folder
// ending at a volume root joins without doubling the separator.
TEST_P(ParentFolderTest, FolderAndJarFolder) {
    const FolderCase& c = GetParam();
    EXPECT_EQ(volumeName(c.executable), c.volume);
    const std::string folder = parentFolder(c.executable);
    EXPECT_EQ(folder, c.folder);
    EXPECT_EQ(joinPath({folder, "lib"}), c.jarFolder);
}

// "\\server\share\start.exe" gives "\\server\share\", keeping the root separator after the volume.
// "\\?\UNC\server\share\start.exe" gives no trailing separator, because there the volume is only
// "\\?\UNC" and server and share are ordinary elements.
INSTANTIATE_TEST_SUITE_P(
    Table, ParentFolderTest,
    ::testing::Values(
        FolderCase{R"(C:\Tools\App\start.exe)", "C:", R"(C:\Tools\App)", R"(C:\Tools\App\lib)"},
        FolderCase{R"(D:\Program Files (x86)\App\bin\start.exe)", "D:", R"(D:\Program Files (x86)\App\bin)",
                   R"(D:\Program Files (x86)\App\bin\lib)"},
        FolderCase{R"(C:\start.exe)", "C:", R"(C:\)", R"(C:\lib)"},
        FolderCase{R"(\\server\share\App\start.exe)", R"(\\server\share)", R"(\\server\share\App)",
                   R"(\\server\share\App\lib)"},
        FolderCase{R"(\\server\share\start.exe)", R"(\\server\share)", R"(\\server\share\)",
                   R"(\\server\share\lib)"},
        FolderCase{R"(\\?\C:\Tools\App\start.exe)", R"(\\?\C:)", R"(\\?\C:\Tools\App)",
                   R"(\\?\C:\Tools\App\lib)"},
        FolderCase{R"(\\?\C:\start.exe)", R"(\\?\C:)", R"(\\?\C:\)", R"(\\?\C:\lib)"},
        FolderCase{R"(\\?\UNC\server\share\App\start.exe)", R"(\\?\UNC)", R"(\\?\UNC\server\share\App)",
                   R"(\\?\UNC\server\share\App\lib)"},
        FolderCase{R"(\\?\UNC\server\share\start.exe)", R"(\\?\UNC)", R"(\\?\UNC\server\share)",
                   R"(\\?\UNC\server\share\lib)"}));

// With no separator, the parent is the current folder: "." or "C:.". Joining lib then gives "lib"
// and "C:lib", matching "D:." plus lib in the join table.
INSTANTIATE_TEST_SUITE_P(
    Names, ParentFolderTest,
    ::testing::Values(
        FolderCase{R"(c:\start.exe)", "c:", R"(c:\)", R"(c:\lib)"},
        FolderCase{R"(c:\Apps\Start.EXE)", "c:", R"(c:\Apps)", R"(c:\Apps\lib)"},
        FolderCase{R"(D:\My Apps (old)\2.0\start.exe)", "D:", R"(D:\My Apps (old)\2.0)",
                   R"(D:\My Apps (old)\2.0\lib)"},
        FolderCase{R"(D:\Apps [x64]\App\start.exe)", "D:", R"(D:\Apps [x64]\App)", R"(D:\Apps [x64]\App\lib)"},
        FolderCase{R"(D:\)" GOTHIC_HWAIR R"(\start.exe)", "D:", R"(D:\)" GOTHIC_HWAIR,
                   R"(D:\)" GOTHIC_HWAIR R"(\lib)"},
        FolderCase{R"(D:\a)" REPLACEMENT R"(b\start.exe)", "D:", R"(D:\a)" REPLACEMENT "b",
                   R"(D:\a)" REPLACEMENT R"(b\lib)"},
        FolderCase{R"(\\server\share\a\b\c\start.exe)", R"(\\server\share)", R"(\\server\share\a\b\c)",
                   R"(\\server\share\a\b\c\lib)"},
        // No separator after the volume: the volume's current folder.
        FolderCase{"start.exe", "", ".", "lib"},
        FolderCase{"C:start.exe", "C:", "C:.", "C:lib"}));

// These paths have no volume name, yet the "\\.\name" prefix stays. A file directly under it keeps
// the trailing separator, as "\\.\D:\" shows.
INSTANTIATE_TEST_SUITE_P(
    DeviceNamespace, ParentFolderTest,
    ::testing::Values(FolderCase{R"(\\.\D:\App\app.exe)", "", R"(\\.\D:\App)", R"(\\.\D:\App\lib)"},
                      FolderCase{R"(\\.\D:\app.exe)", "", R"(\\.\D:\)", R"(\\.\D:\lib)"},
                      FolderCase{R"(\\.\HarddiskVolume3\Apps\App\app.exe)", "", R"(\\.\HarddiskVolume3\Apps\App)",
                                 R"(\\.\HarddiskVolume3\Apps\App\lib)"}));

TEST(ParentFolder, NonBmpNameStaysOneFourByteCharacter) {
    const std::string folder = parentFolder(R"(D:\)" GOTHIC_HWAIR R"(\start.exe)");
    // ASSERT stops the test here, because substr(3) on a shorter string would throw
    // std::out_of_range. The expected size is 3 bytes of "D:\" plus the 4 bytes of the one
    // character.
    ASSERT_EQ(folder.size(), 3u + 4u);
    EXPECT_EQ(folder.substr(3), GOTHIC_HWAIR);
}

}  // namespace
}  // namespace korvane
