// The files of the source and build trees the test programs were built from (fixtures, the
// shipped language files, the built programs), by their path from the top of the tree.
#pragma once

#include <string>

namespace testing_support {

// The absolute path of `relative` (e.g. "settings/install/langue/multilingue.xml"). Only this
// library's source_tree.cpp is compiled with the trees' places: a test source that names a file
// this way compiles alike in every clone, and the compiler cache hits for it in a clone at
// another path.
std::string SourcePath(const std::string& relative);

// The same for a file of the build tree (a program or library the tests start or preload,
// named from the top of the build tree by the CMake files).
std::string BuildPath(const std::string& relative);

}  // namespace testing_support
