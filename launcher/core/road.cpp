#include "road.hpp"

#include "messages.hpp"

namespace korvane {

std::string joinClassPath(const std::vector<std::string>& jars) {
    std::string classPath;
    for (const auto& jar : jars) {
        if (!classPath.empty() || &jar != &jars.front()) classPath += kClassPathSeparator;
        classPath += jar;
    }
    return classPath;
}

std::vector<std::string> buildArgumentList(const std::string& classPath,
                                           const std::vector<std::string>& forwarded) {
    std::vector<std::string> list{std::string(kOptionServer), std::string(kOptionMaxHeap),
                                  std::string(kOptionClassPath), classPath,
                                  std::string(kMainClass)};
    list.insert(list.end(), forwarded.begin(), forwarded.end());
    return list;
}

}  // namespace korvane
