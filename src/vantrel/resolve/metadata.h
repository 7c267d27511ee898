// The first item stage: the client's metadata databases, read-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantrel/resolve/mounts.h"
#include "vantrel/resolve/result.h"
#include "vantrel/sys/sqlite_db.h"

namespace vantrel::resolve {

/// The metadata databases one level below the client's DriveFS folders (`drivefs_dirs`),
/// newest first by modification time (ties in listing order); may be empty. Never fails.
std::vector<std::string> find_metadata_dbs();

/// Where `find_metadata_dbs` looks, as the user can read it: ".../DriveFS/*/metadata_sqlite_db".
std::string metadata_search_place();

/// The metadata databases of find_metadata_dbs, each opened read-only the first time a lookup
/// asks for it and kept open, so that lookups for several paths or items open each once.
class MetadataDbs {
 public:
  MetadataDbs();
  /// The databases, newest first.
  const std::vector<std::string>& paths() const { return paths_; }
  /// The open connection of the database `index` of `paths()`. Throws SqliteError when it
  /// cannot be opened, the same each time it is asked for again.
  sys::SqliteDb& open(size_t index);

 private:
  std::vector<std::string> paths_;
  std::vector<std::optional<sys::SqliteDb>> connections_;
  std::vector<std::optional<std::string>> failures_;
};

/// With `--verbose`: the trace line saying that there is no metadata database, and where
/// they were looked for.
void trace_no_metadata_dbs();

/// The local names from the top-most ancestor reached down to the item `stable_id`, at most
/// 64; stops at a cycle, a missing row or a null title (an empty title is kept). Throws
/// SqliteError when a statement fails.
std::vector<std::string> parent_chain(sys::SqliteDb& con, std::int64_t stable_id);

/// Looks `item_id` up in every database and returns the first existing local path, or with
/// `allow_parent_fallback` the nearest existing folder above a missing one; no value when
/// nothing is found. Never opens a path built from a name that is "..", holds a separator or
/// a NUL character. Throws VantrelError S8 for a deleted item, S9 when no database answered.
/// An item found in an account's database is looked for under that account's mounts first,
/// then under the mounts tied to no account, never under another account's; in a mirror
/// folder, a chain under My Drive is joined without its first name.
std::optional<ResolveResult> resolve_via_metadata(const std::vector<Mount>& mounts,
                                                  std::string_view item_id,
                                                  bool allow_parent_fallback = true);
/// The same with every root a stream root tied to no account.
std::optional<ResolveResult> resolve_via_metadata(const std::vector<std::string>& cloud_roots,
                                                  std::string_view item_id,
                                                  bool allow_parent_fallback = true);

/// The account folder's name of a metadata database: the folder holding it.
std::string account_of_db(std::string_view db_path);

/// `roots` as stream roots tied to no account.
std::vector<Mount> stream_roots(const std::vector<std::string>& roots);

/// Every existing local path that resolve_via_metadata, without the fallback, chooses its
/// result from, in its order (the first is its result). Throws as resolve_via_metadata does.
std::vector<ResolveResult> metadata_matches(const std::vector<std::string>& cloud_roots,
                                            std::string_view item_id);
/// metadata_matches through databases that stay open for further lookups.
std::vector<ResolveResult> metadata_matches(const std::vector<Mount>& mounts,
                                            std::string_view item_id, MetadataDbs& dbs);

/// The first of `matches` after dropping those whose resolved path equals an earlier one's;
/// with several left and more than one mount root (`mount_count`), its note gains the S3
/// note (after " / " when it has one already).
std::optional<ResolveResult> _pick(const std::vector<ResolveResult>& matches, size_t mount_count);

}  // namespace vantrel::resolve
