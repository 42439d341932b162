// Korvane's start-up program: finds its installation folder, puts the jars
// of its folder "lib" on the class path, starts the private Java runtime
// with the application's main class and its own arguments, waits for it,
// and shows every failure in a message box before it exits with status 1.

#include "file_system.hpp"
#include "java_process.hpp"
#include "messages.hpp"
#include "paths.hpp"
#include "road.hpp"
#include "startup.hpp"
#include "system_message.hpp"

#include <windows.h>

namespace korvane {

namespace {

// Read once by init, before the launch; only read afterwards.
ExecutablePath executablePath;
std::vector<std::string> forwardedArguments;

}  // namespace

void init() {
    LauncherArguments arguments = readLauncherArguments();
    if (!arguments.ok) {
        // Going on without the user's arguments would start the application
        // with a different request than the one made.
        errBox("CommandLineToArgvW: " + failureMessage(arguments.error));
    }
    // Element 0 is the program name, which is never forwarded.
    if (!arguments.elements.empty()) {
        forwardedArguments.assign(std::make_move_iterator(arguments.elements.begin() + 1),
                                  std::make_move_iterator(arguments.elements.end()));
    }
    executablePath = readExecutablePath();
}

std::string getFolder() {
    // A failed read shows the system message of its code alone, 0 included.
    if (!executablePath.ok) errBox(systemMessage(executablePath.error));
    return parentFolder(executablePath.path);
}

std::vector<std::string> listJars(const std::string& jarFolder) {
    std::vector<std::string> jars = listEntries(joinPath({jarFolder, kJarPattern}));
    if (jars.empty()) errBox(kNoJars);
    return jars;
}

void main() {
    const std::string folder = getFolder();
    const std::string jarFolder = joinPath({folder, kJarFolderName});
    const std::vector<std::string> jars = listJars(jarFolder);
    const std::string classPath = joinClassPath(jars);
    const std::string javaPath = joinPath({folder, kJavaFolder, kJavaBinFolder, kJavaFileName});
    const std::vector<std::string> arguments = buildArgumentList(classPath, forwardedArguments);
    if (const auto failure = runJava(javaPath, arguments)) errBox(*failure);
}

}  // namespace korvane

// The process starts here, ahead of the C runtime's start-up code, so that
// the error mode is in place before the runtime and the launcher run: no
// system error box can appear for the process or, through inheritance, for
// the Java process. (Only the runtime's thread-local storage callbacks, which
// the loader calls before any entry point, run earlier.) The linker names
// this function as the image's entry point; it then hands over to the C
// runtime's own entry, which sets up the runtime and calls wWinMain.
extern "C" int WinMainCRTStartup();

extern "C" int korvaneStart() {
    korvane::setStartupErrorMode();
    return WinMainCRTStartup();
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    korvane::init();
    korvane::main();
    ::ExitProcess(0);
}
