/*
 * Composes the Java command's pieces: a class path joined from jar paths, then the fixed options,
 * that class path and the main class, followed by the forwarded arguments.
 */
#include "road.hpp"

#include "messages.hpp"

namespace korvane {

std::string joinClassPath(const std::vector<std::string>& jars) {
    std::string classPath;
    for (std::size_t i = 0; i < jars.size(); ++i) {
        // The separator goes only between entries, so one jar gives its bare path and no jars give
        // an empty string.
        if (i > 0) classPath += kClassPathSeparator;
        classPath += jars[i];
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
