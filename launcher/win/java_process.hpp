// Starting the Java runtime and waiting for it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// Tests the runtime's path, starts it with the argument list, the NUL device
// as standard handles, a copy of this environment and this current folder,
// and waits without time-out. Nothing on success (exit code 0), otherwise
// the failure's text.
std::optional<std::string> runJava(const std::string& javaPath, const std::vector<std::string>& arguments);

}  // namespace korvane
