#include "vantrel/resolve/metadata.h"

#include <algorithm>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "vantrel/errors.h"
#include "vantrel/resolve/client_records.h"
#include "vantrel/resolve/footprint.h"
#include "vantrel/resolve/mounts.h"
#include "vantrel/resolve/probes.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/path_compare.h"
#include "vantrel/sys/platform.h"
#include "vantrel/trace.h"

namespace vantrel::resolve {

using errors::VantrelError;
using sys::SqliteDb;
using sys::SqliteError;
using sys::SqliteRow;
using sys::SqliteValue;

namespace {

constexpr int kMaxChain = 64;

constexpr std::string_view kFallbackNote =
    "対象は未同期の可能性があるため、存在する親フォルダを開きます。";
constexpr std::string_view kTombstoneMessage = "このアイテムは削除済み、またはアクセスできません。";
constexpr std::string_view kUnreadableMessage =
    "Drive メタデータを読めませんでした（Drive 再起動後に再試行）: ";

bool _truthy(const SqliteValue& value) { return !value.is_null && value.integer != 0; }

// A title that is not one folder name: joined into a path it could lead outside the root.
bool _is_unsafe_name(std::string_view name) {
  if (name == "..") return true;
  if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
    return true;
  }
  return sys::kPlatform == sys::Platform::windows && name.find('\\') != std::string_view::npos;
}

constexpr std::string_view kIdQuery = "SELECT id FROM items WHERE stable_id = ?";

// The item ids along the chain of `stable_id`, top-most first, as `parent_chain` walks it;
// `size` is the length of that chain. An id that cannot be read is left empty.
std::vector<std::string> _chain_ids(SqliteDb& con, std::int64_t stable_id, size_t size) {
  std::vector<std::string> ids;
  std::optional<std::int64_t> current = stable_id;
  while (current && ids.size() < size) {
    const std::optional<SqliteRow> id = con.query_one(kIdQuery, *current);
    ids.push_back(id && !id->empty() && !id->front().is_null ? id->front().text : "");
    const std::optional<SqliteRow> parent = con.query_one(PARENT_QUERY, *current);
    current = parent && !parent->empty() && !parent->front().is_null
                  ? std::optional(parent->front().integer)
                  : std::nullopt;
  }
  if (ids.size() != size) return {};
  std::reverse(ids.begin(), ids.end());
  return ids;
}

// File-system tests of one call, each path tested at most once.
class Probes {
 public:
  bool is_dir(const std::string& path) { return _memo(dirs_, path, sys::is_dir); }
  bool exists(const std::string& path) { return _memo(present_, path, _exists); }
  // Whether folder `dir` lists an entry of exactly `name`; no value when it cannot be listed.
  std::optional<bool> lists(const std::string& dir, const std::string& name) {
    auto it = listings_.find(dir);
    if (it == listings_.end()) {
      std::optional<std::unordered_set<std::string>> names;
      if (const auto entries = sys::list_dir(dir)) {
        names.emplace();
        for (const sys::DirEntry& entry : *entries) names->insert(entry.name);
      }
      it = listings_.emplace(dir, std::move(names)).first;
    }
    if (!it->second) return std::nullopt;
    return it->second->contains(name);
  }
  const std::string& resolved(const std::string& path) {
    auto it = resolved_.find(path);
    if (it == resolved_.end()) it = resolved_.emplace(path, sys::resolved_or_self(path)).first;
    return it->second;
  }

 private:
  template <class Test>
  static bool _memo(std::unordered_map<std::string, bool>& memo, const std::string& path,
                    Test test) {
    auto it = memo.find(path);
    if (it == memo.end()) it = memo.emplace(path, test(path)).first;
    return it->second;
  }

  std::unordered_map<std::string, bool> dirs_;
  std::unordered_map<std::string, bool> present_;
  std::unordered_map<std::string, std::string> resolved_;
  std::unordered_map<std::string, std::optional<std::unordered_set<std::string>>> listings_;
};

// One path of a name expansion below a join root, with what is known of it on disk. A path
// can exist only when the folder holding it is a folder: below a missing folder nothing is
// tested, and not even the text is built, since all such a path can give is its nearest
// folder above, which is known already.
struct Node {
  std::string path;           // built only when the holding folder is a folder
  int depth = 0;              // names joined below the join root (an empty name adds none)
  bool parent_is_dir = true;  // false: the path cannot exist
  bool is_dir = false;        // tested for inner paths only
  int nearest_dir = -1;       // the deepest node at or above this one that is a folder
};

// A missing candidate, kept until it is known that no candidate exists at all.
struct Missing {
  size_t root = 0;
  std::string path;                // the candidate (walked up when `known` is false)
  bool known = false;              // the nearest folder above it was found while expanding
  std::optional<std::string> dir;  // that folder
};

// Candidates, matches and misses of one call to resolve_via_metadata.
class Search {
 public:
  Search(const std::vector<Mount>& mounts, std::string_view item_id, bool allow_fallback)
      : mounts_(mounts), item_id_(item_id), allow_fallback_(allow_fallback) {}

  // Tries the name chain of one database, the database of `account` (the account folder's
  // name), under the mounts: first those tied to that account, then those that may be its
  // (`may_belong`); never under another account's. `ids` holds the item id of each name of the
  // chain, where it is known.
  void add_chain(const std::vector<std::string>& chain, const std::vector<std::string>& ids,
                 bool is_folder, const std::string& account) {
    if (ids.size() == chain.size() && chain.size() > 1) {
      inside_shortcuts_.push_back({chain, ids, is_folder, account});
    }
    std::vector<std::vector<std::string>> variants;
    variants.reserve(chain.size());
    size_t first_safe = 0;  // suffixes starting before this hold an unsafe name
    for (size_t i = 0; i < chain.size(); ++i) {
      variants.push_back(_norm_variants(chain[i]));
      if (_is_unsafe_name(chain[i])) first_safe = i + 1;
    }
    for (size_t r : _mount_order(account)) {
      const std::string& root = mounts_[r].path;
      seen_.clear();
      if (mounts_[r].is_mirror()) {
        // My Drive itself: a chain under My Drive without its first name, nothing else.
        if (!is_my_drive_name(chain.front())) continue;
        if (chain.size() == 1) {
          _consider(r, root, SOURCE_METADATA, is_folder, nullptr, nullptr);
          continue;
        }
        for (size_t start = std::max<size_t>(1, first_safe); start < chain.size(); ++start) {
          _expand(r, root, std::span(variants).subspan(start), SOURCE_METADATA, is_folder);
        }
        continue;
      }
      struct Join {
        std::string join_root;
        size_t offset;
        std::string_view source;
      };
      std::vector<Join> joins{{root, 0, SOURCE_METADATA}};
      for (std::string& shared : shared_drive_roots(root)) {
        joins.push_back({shared, 0, SOURCE_SHARED});
        if (is_shared_dir_name(chain.front())) joins.push_back({shared, 1, SOURCE_SHARED});
      }
      for (const Join& join : joins) {
        if (join.offset >= chain.size()) {
          _consider(r, join.join_root, join.source, is_folder, nullptr, nullptr);
          continue;
        }
        for (size_t start = std::max(join.offset, first_safe); start < chain.size(); ++start) {
          _expand(r, join.join_root, std::span(variants).subspan(start), join.source, is_folder);
        }
      }
      for (const std::string& path : shortcut_candidates(root, item_id_)) {
        _consider(r, path, SOURCE_SHORTCUT, is_folder, nullptr, nullptr);
      }
    }
  }

  // An item below a folder reached through a Drive shortcut lies in the shortcut-target
  // folder of that ancestor. Tried only when no other candidate exists, so that it adds no
  // match where one was found before, and never adds a miss for the fallback.
  // Whether any mount root has a shortcut-target folder: without one, the ids along a chain
  // are never needed and not read.
  bool has_shortcut_targets() {
    return std::any_of(mounts_.begin(), mounts_.end(), [&](const Mount& mount) {
      return !mount.is_mirror() && probes_.is_dir(sys::join(mount.path, SHORTCUT_TARGETS_DIR));
    });
  }

  void add_inside_shortcuts() {
    if (!exact_.empty()) return;
    const bool allow_fallback = allow_fallback_;
    allow_fallback_ = false;
    for (size_t r = 0; r < mounts_.size() && exact_.empty(); ++r) {
      if (mounts_[r].is_mirror()) continue;
      const std::string targets = sys::join(mounts_[r].path, SHORTCUT_TARGETS_DIR);
      if (!probes_.is_dir(targets)) continue;
      seen_.clear();
      for (const InsideShortcut& inside : inside_shortcuts_) {
        if (!may_belong(mounts_, mounts_[r], inside.account)) continue;
        std::vector<std::vector<std::string>> variants;
        for (const std::string& name : inside.chain) variants.push_back(_norm_variants(name));
        // The top-most ancestor first: the longest names below a target come first.
        for (size_t k = 0; k + 1 < inside.chain.size(); ++k) {
          if (!is_item_id(inside.ids[k])) continue;
          const std::string target = sys::join(targets, inside.ids[k]);
          if (!probes_.is_dir(target)) continue;
          std::span<const std::vector<std::string>> below = std::span(variants).subspan(k + 1);
          if (std::any_of(inside.chain.begin() + static_cast<std::ptrdiff_t>(k) + 1,
                          inside.chain.end(), _is_unsafe_name)) {
            break;
          }
          _expand(r, target, below, SOURCE_SHORTCUT, inside.is_folder);
        }
      }
    }
    allow_fallback_ = allow_fallback;
  }

  const std::vector<ResolveResult>& exact_matches() const { return exact_; }

  std::optional<ResolveResult> result() {
    if (!exact_.empty()) return _pick(exact_, mounts_.size());
    if (!allow_fallback_) return std::nullopt;
    std::vector<ResolveResult> parents;
    for (const Missing& missing : missing_) {
      std::optional<std::string> dir;
      if (!missing.known) {
        dir = nearest_existing_ancestor(missing.path, mounts_[missing.root].path);
      } else if (missing.dir && sys::is_within(probes_.resolved(*missing.dir),
                                               probes_.resolved(mounts_[missing.root].path))) {
        dir = missing.dir;
      }
      if (!dir) continue;
      if (trace::enabled()) trace::say("存在する親フォルダ: " + trace::quoted(*dir));
      parents.push_back(ResolveResult{.path = std::move(*dir),
                                      .item_id = item_id_,
                                      .is_my_drive_root = false,
                                      .source = std::string(SOURCE_PARENT_FALLBACK),
                                      .note = std::string(kFallbackNote)});
    }
    return _pick(parents, mounts_.size());
  }

 private:
  // The mounts that may hold an item of `account`'s database, those tied to it first.
  std::vector<size_t> _mount_order(const std::string& account) const {
    std::vector<size_t> order;
    for (size_t r = 0; r < mounts_.size(); ++r) {
      if (!account.empty() && mounts_[r].account == account) order.push_back(r);
    }
    for (size_t r = 0; r < mounts_.size(); ++r) {
      if (may_belong(mounts_, mounts_[r], account) &&
          (account.empty() || mounts_[r].account != account))
        order.push_back(r);
    }
    return order;
  }

  // The paths of _joinpath_variants(join_root, names), in its order, each tested as a
  // candidate; the same expansion, keeping what is learnt of each folder on the way.
  void _expand(size_t r, const std::string& join_root,
               std::span<const std::vector<std::string>> names, std::string_view source,
               bool is_folder) {
    nodes_.clear();
    Node top{.path = join_root, .depth = 0, .parent_is_dir = true};
    top.is_dir = probes_.is_dir(join_root);
    top.nearest_dir = top.is_dir ? 0 : -1;
    // Without a join root, misses are walked up from their own text (rare: a root vanished).
    const bool build_all = !top.is_dir;
    nodes_.push_back(std::move(top));
    struct Tree {
      Search& search;
      std::span<const std::vector<std::string>> names;
      bool build_all;
      std::optional<size_t> join(size_t k, size_t base, const std::string& variant) {
        if (variant.empty()) return base;  // joins as nothing: the same path
        std::vector<Node>& nodes = search.nodes_;
        const bool inner = k + 1 < names.size();
        const Node& parent = nodes[base];
        Node node;
        node.depth = parent.depth + 1;
        node.parent_is_dir = parent.is_dir;
        if (node.parent_is_dir || build_all) node.path = sys::join(parent.path, variant);
        node.is_dir = inner && node.parent_is_dir && search.probes_.is_dir(node.path);
        node.nearest_dir = node.is_dir ? static_cast<int>(nodes.size()) : parent.nearest_dir;
        nodes.push_back(std::move(node));
        return nodes.size() - 1;
      }
      bool is_dir(size_t index) const { return search.nodes_[index].is_dir; }
      std::optional<bool> lists(size_t base, const std::string& name) {
        return search.probes_.lists(search.nodes_[base].path, name);
      }
    };
    Tree tree{*this, names, build_all};
    for (size_t index : expand_name_variants(names, tree)) {
      const Node& node = nodes_[index];
      const Node* nearest = node.nearest_dir >= 0 ? &nodes_[node.nearest_dir] : nullptr;
      _consider(r, node.path, source, is_folder, &node, nearest);
    }
  }

  // Tests one candidate of mount root `r`: an exact match, or a miss kept for the fallback.
  // `node` is what the expansion knows of the candidate, when it came from one.
  void _consider(size_t r, const std::string& path, std::string_view source, bool is_folder,
                 const Node* node, const Node* nearest) {
    // A path below a missing folder is missing, and equal to an earlier candidate only when
    // that one is missing too: it can only add its nearest folder to the misses.
    if (node != nullptr && !node->parent_is_dir) return _miss(r, path, node, nearest);
    if (!seen_.insert(path).second) return;
    const bool exists = probes_.exists(path);
    if (trace::enabled()) {
      trace::say("候補（" + std::string(source) + "）: " + trace::quoted(path) + " → " +
                 (exists ? "あり" : "なし"));
    }
    if (exists) {
      exact_.push_back(ResolveResult{.path = _finalize_path(path, is_folder),
                                     .item_id = item_id_,
                                     .is_my_drive_root = false,
                                     .source = std::string(source),
                                     .note = std::nullopt});
      missing_.clear();
      return;
    }
    _miss(r, path, node, nearest);
  }

  // Keeps a missing candidate for the fallback, as long as nothing exists.
  void _miss(size_t r, const std::string& path, const Node* node, const Node* nearest) {
    if (!allow_fallback_ || !exact_.empty()) return;
    if (node == nullptr || nearest == nullptr) {
      missing_.push_back({.root = r, .path = path, .known = false, .dir = std::nullopt});
      return;
    }
    // The walk starts at the candidate's folder and examines at most MAX_ANCESTOR_STEPS
    // paths; a folder further up is no answer.
    if (node->depth - nearest->depth > MAX_ANCESTOR_STEPS) return;
    if (!missing_seen_.insert({r, nearest->path}).second) return;  // the same answer again
    missing_.push_back({.root = r, .path = {}, .known = true, .dir = nearest->path});
  }

  struct InsideShortcut {
    std::vector<std::string> chain;
    std::vector<std::string> ids;
    bool is_folder = false;
    std::string account;
  };

  const std::vector<Mount>& mounts_;
  const std::string item_id_;
  bool allow_fallback_;
  std::vector<InsideShortcut> inside_shortcuts_;
  Probes probes_;
  std::vector<Node> nodes_;
  std::unordered_set<std::string> seen_;
  std::vector<ResolveResult> exact_;
  std::vector<Missing> missing_;
  std::set<std::pair<size_t, std::string>> missing_seen_;
};

// A name chain as a trace shows it: each name quoted, " / " between them.
std::string _chain_text(const std::vector<std::string>& chain) {
  if (chain.empty()) return "このアイテムはありますが、名前がありません";
  std::string text = "名前の連なり ";
  for (size_t i = 0; i < chain.size(); ++i) {
    text += (i == 0 ? "" : " / ") + trace::quoted(chain[i]);
  }
  return text;
}

}  // namespace

std::vector<std::string> find_metadata_dbs() {
  struct Found {
    std::string path;
    std::int64_t mtime;
  };
  std::vector<Found> found;
  for (const std::string& drivefs : drivefs_dirs()) {
    if (!sys::is_dir(drivefs)) continue;
    for (const sys::DirEntry& entry :
         sys::list_dir(drivefs).value_or(std::vector<sys::DirEntry>{})) {
      std::string db = sys::join(sys::join(drivefs, entry.name), METADATA_DB_NAME);
      if (!sys::exists(db)) continue;
      const std::int64_t mtime = sys::mtime_ns(db).value_or(0);
      found.push_back({std::move(db), mtime});
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const Found& a, const Found& b) { return a.mtime > b.mtime; });
  std::vector<std::string> paths;
  paths.reserve(found.size());
  for (Found& f : found) paths.push_back(std::move(f.path));
  return paths;
}

std::vector<std::string> parent_chain(sys::SqliteDb& con, std::int64_t stable_id) {
  std::vector<std::string> chain;
  std::unordered_set<std::int64_t> visited;
  std::optional<std::int64_t> current = stable_id;
  for (int step = 0; step < kMaxChain && current; ++step) {
    if (!visited.insert(*current).second) break;  // a cycle
    const std::optional<SqliteRow> title = con.query_one(TITLE_QUERY, *current);
    if (!title || title->empty() || title->front().is_null) break;
    chain.push_back(title->front().text);
    const std::optional<SqliteRow> parent = con.query_one(PARENT_QUERY, *current);
    if (!parent || parent->empty()) break;
    // A null parent has no title: the chain ends there.
    current = parent->front().is_null ? std::nullopt : std::optional(parent->front().integer);
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

std::string metadata_search_place() {
  std::string places;
  for (const std::string& drivefs : drivefs_dirs()) {
    places += (places.empty() ? "" : ", ") + sys::join(sys::join(drivefs, "*"), METADATA_DB_NAME);
  }
  return places;
}

MetadataDbs::MetadataDbs()
    : paths_(find_metadata_dbs()), connections_(paths_.size()), failures_(paths_.size()) {}

SqliteDb& MetadataDbs::open(size_t index) {
  if (failures_[index]) throw SqliteError(*failures_[index]);
  if (!connections_[index]) {
    try {
      connections_[index].emplace(SqliteDb::open_read_only(paths_[index]));
    } catch (const SqliteError& error) {
      failures_[index] = error.what();
      throw;
    }
  }
  return *connections_[index];
}

void trace_no_metadata_dbs() {
  if (!trace::enabled()) return;
  trace::say("メタデータ DB: 見つかりません（探した場所: " +
             trace::quoted(metadata_search_place()) + "）");
}

namespace {

// Reads every database for `item_id` and tries each chain found into `search`. Returns false
// when there is no database. Throws VantrelError S8 and S9 as resolve_via_metadata does.
bool _search_databases(std::string_view item_id, Search& search, MetadataDbs& open_dbs) {
  const std::vector<std::string>& dbs = open_dbs.paths();
  if (dbs.empty()) {
    trace_no_metadata_dbs();
    return false;
  }

  std::optional<std::string> last_err;
  bool query_ok = false;
  for (size_t i = 0; i < dbs.size(); ++i) {
    const std::string& db_path = dbs[i];
    // "DB 1/2 "path": ", newest first.
    const auto said = [&](std::string_view what) {
      if (!trace::enabled()) return;
      trace::say("メタデータ DB " + std::to_string(i + 1) + "/" + std::to_string(dbs.size()) + " " +
                 trace::quoted(db_path) + ": " + std::string(what));
    };
    SqliteDb* con = nullptr;
    std::optional<SqliteRow> row;
    try {
      con = &open_dbs.open(i);
      row = con->query_one(ITEM_QUERY, item_id);
    } catch (const SqliteError& error) {
      last_err = error.what();
      said("読めません: " + *last_err);
      continue;
    }
    query_ok = true;
    if (!row) {
      said("このアイテムはありません");
      continue;
    }
    if (row->size() > 2 && _truthy((*row)[2])) {
      said("このアイテムは削除済みです");
      throw VantrelError(errors::S8_TOMBSTONE, std::string(kTombstoneMessage));
    }
    std::vector<std::string> chain;
    std::vector<std::string> ids;
    try {
      chain = parent_chain(*con, row->front().integer);
      if (search.has_shortcut_targets()) ids = _chain_ids(*con, row->front().integer, chain.size());
    } catch (const SqliteError& error) {
      last_err = error.what();
      said("名前を読めません: " + *last_err);
      continue;
    }
    const bool is_folder = row->size() > 1 && _truthy((*row)[1]);
    if (trace::enabled()) said(_chain_text(chain) + (is_folder ? "（フォルダ）" : "（ファイル）"));
    if (chain.empty()) continue;
    search.add_chain(chain, ids, is_folder, account_of_db(db_path));
  }
  if (!query_ok && last_err) {
    throw VantrelError(errors::S9_DB_ERROR, std::string(kUnreadableMessage) + *last_err);
  }
  search.add_inside_shortcuts();
  return true;
}

}  // namespace

std::string account_of_db(std::string_view db_path) { return sys::filename(sys::parent(db_path)); }

std::vector<Mount> stream_roots(const std::vector<std::string>& roots) {
  std::vector<Mount> mounts;
  for (const std::string& root : roots) mounts.push_back(Mount{.path = root});
  return mounts;
}

std::optional<ResolveResult> resolve_via_metadata(const std::vector<std::string>& cloud_roots,
                                                  std::string_view item_id,
                                                  bool allow_parent_fallback) {
  return resolve_via_metadata(stream_roots(cloud_roots), item_id, allow_parent_fallback);
}

std::optional<ResolveResult> resolve_via_metadata(const std::vector<Mount>& mounts,
                                                  std::string_view item_id,
                                                  bool allow_parent_fallback) {
  Search search(mounts, item_id, allow_parent_fallback);
  MetadataDbs dbs;
  if (!_search_databases(item_id, search, dbs)) return std::nullopt;
  return search.result();
}

std::vector<ResolveResult> metadata_matches(const std::vector<std::string>& cloud_roots,
                                            std::string_view item_id) {
  MetadataDbs dbs;
  return metadata_matches(stream_roots(cloud_roots), item_id, dbs);
}

std::vector<ResolveResult> metadata_matches(const std::vector<Mount>& mounts,
                                            std::string_view item_id, MetadataDbs& dbs) {
  Search search(mounts, item_id, /*allow_fallback=*/false);
  if (!_search_databases(item_id, search, dbs)) return {};
  return search.exact_matches();
}

std::optional<ResolveResult> _pick(const std::vector<ResolveResult>& matches, size_t mount_count) {
  if (matches.empty()) return std::nullopt;
  std::vector<const ResolveResult*> distinct;
  std::unordered_set<std::string> keys;
  std::unordered_map<std::string, bool> seen_paths;  // the same text resolves the same way
  for (const ResolveResult& match : matches) {
    if (seen_paths.contains(match.path)) continue;
    seen_paths.emplace(match.path, true);
    if (keys.insert(sys::path_key(sys::resolved_or_self(match.path))).second)
      distinct.push_back(&match);
  }
  ResolveResult chosen = *distinct.front();
  // The note speaks of several accounts, which take several mount roots: under one, the first
  // match is taken without a word.
  if (distinct.size() > 1 && mount_count > 1) {
    std::string s3 = ambiguous_note(chosen.path, distinct.size() - 1);
    chosen.note = chosen.note ? *chosen.note + " / " + s3 : s3;
  }
  return chosen;
}

}  // namespace vantrel::resolve
