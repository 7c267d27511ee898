// A google-drive-ocamlfuse cache database with the client's own `resource` table, and the
// mount table line of one of its mounts.
#pragma once

#include <string>

struct sqlite3;

namespace vantrel::testing {

/// The client's cache.db: its `resource` table and indexes as the client creates them
/// (rollback journal).
class OcamlfuseCache {
 public:
  /// One row of `resource`.
  struct Row {
    std::string remote_id;  ///< empty stores NULL
    std::string path;       ///< relative to the mount, "/" for its root
    std::string mime_type = "text/plain";
    bool trashed = false;
    std::string state = "Synchronized";
  };

  /// Creates the database at `path` (and its folder). Throws std::runtime_error.
  explicit OcamlfuseCache(const std::string& path);
  ~OcamlfuseCache();
  OcamlfuseCache(const OcamlfuseCache&) = delete;
  OcamlfuseCache& operator=(const OcamlfuseCache&) = delete;

  void add(const Row& row);

 private:
  sqlite3* db_ = nullptr;
};

/// A /proc/self/mountinfo line of the client's FUSE mount at `mount_point` (spaces escaped as
/// the kernel writes them), with `source` as the mounting program gave it.
std::string ocamlfuse_mountinfo_line(const std::string& mount_point,
                                     const std::string& source = "google-drive-ocamlfuse");

}  // namespace vantrel::testing
