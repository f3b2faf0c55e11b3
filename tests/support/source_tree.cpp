/*
 * Joins a tree's root, fixed at compile time by a macro, to a relative path.
 */
#include "tests/support/source_tree.h"

namespace testing_support {

std::string SourcePath(const std::string& relative) {
  return std::string(KP_SOURCE_TREE) + "/" + relative;
}

std::string BuildPath(const std::string& relative) {
  return std::string(KP_BUILD_TREE) + "/" + relative;
}

}  // namespace testing_support
