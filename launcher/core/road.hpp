// The launch's own compositions: class path and argument list.
#pragma once

#include <string>
#include <vector>

namespace korvane {

// The jar paths joined with ";", no separator at either end, nothing quoted.
std::string joinClassPath(const std::vector<std::string>& jars);

// "-server", "-Xmx512m", "-classpath", the class path, the main class, then
// the forwarded arguments in their order.
std::vector<std::string> buildArgumentList(const std::string& classPath,
                                           const std::vector<std::string>& forwarded);

}  // namespace korvane
