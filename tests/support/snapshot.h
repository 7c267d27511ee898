// A record of everything under a folder, to prove that a run changed nothing there.
#pragma once

#include <map>
#include <string>

namespace vantrel::testing {

/// Every entry below `root` by relative path: its kind ("dir", "link -> target", "file") and,
/// for files, a checksum of the content with the size and modification time. Equal snapshots
/// mean nothing was created, removed, renamed, written or touched.
std::map<std::string, std::string> tree_snapshot(const std::string& root);

}  // namespace vantrel::testing
