#include "vantrel/resolve/weblink.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "vantrel/errors.h"
#include "vantrel/resolve/footprint.h"
#include "vantrel/resolve/metadata.h"
#include "vantrel/resolve/mounts.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/path_compare.h"
#include "vantrel/sys/sqlite_db.h"
#include "vantrel/sys/platform.h"
#include "vantrel/sys/text.h"
#include "vantrel/sys/xattr.h"
#include "vantrel/trace.h"

namespace vantrel::resolve {

using sys::SqliteDb;
using sys::SqliteError;
using sys::SqliteRow;

using errors::VantrelError;

namespace {

constexpr std::string_view kDriveWeb = "https://drive.google.com";
constexpr std::string_view kDocsWeb = "https://docs.google.com";

// The placeholder files of the Docs editors, and the editor's path on the Docs host.
struct DocsKind {
  std::string_view suffix;
  std::string_view editor;
};
constexpr DocsKind kDocsKinds[] = {{".gdoc", "document"},
                                   {".gsheet", "spreadsheets"},
                                   {".gslides", "presentation"},
                                   {".gform", "forms"}};

// The next item, after the stable id "after", whose local name is one of "names" (the one
// parameter is a JSON object holding both). local_title has no index, so this reads the table
// from that row on until it finds one: the whole lookup reads the table at most once per
// database, a row at a time, and stops early when it can.
constexpr std::string_view kNextByTitle =
    "SELECT stable_id FROM items WHERE stable_id > json_extract(?1, '$.after') AND "
    "local_title IN (SELECT value FROM json_each(?1, '$.names')) ORDER BY stable_id LIMIT 1";
// An item's row by its key; run first on each database, it also tells whether the database
// can be read at all (every column of items that the lookup reads is named here).
constexpr std::string_view kRowQuery =
    "SELECT id, is_folder, is_tombstone, local_title FROM items WHERE stable_id = ?";

constexpr std::string_view kBadTextMessage = "パスに制御文字または不正な UTF-8 が含まれています。";
constexpr std::string_view kMissingMessage = "パスが見つかりません: ";
constexpr std::string_view kOutsideMessage =
    "Google Drive for Desktop のマウントの外にあるパスです: ";
constexpr std::string_view kNotItemMessage =
    "Drive のアイテムではないフォルダです（マウントのルート、またはショートカットの置き場）: ";
constexpr std::string_view kUnknownMessage =
    "Drive のメタデータにこのパスが見つかりません。まだ同期（アップロード）されていない可能性が"
    "あります: ";
constexpr std::string_view kTombstoneMessage = "このアイテムは削除済み、またはアクセスできません。";
constexpr std::string_view kUnreadableMessage =
    "Drive メタデータを読めませんでした（Drive 再起動後に再試行）: ";
constexpr std::string_view kLookupFailedMessage =
    "Drive メタデータ参照に失敗しました（Drive 再起動後に再試行）: ";

// Valid UTF-8 without C0 or C1 control characters or DEL.
bool _is_clean_text(std::string_view text) {
  size_t pos = 0;
  char32_t c = 0;
  while (pos < text.size()) {
    if (!sys::utf8_next(text, pos, c)) return false;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  }
  return true;
}

// The characters of an item id in the addresses the forward direction reads.
bool _is_item_id(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '-';
  });
}

// A name on disk stands for a stored name when it is one of the stored name's variants, as
// the forward direction joins them.
bool _name_matches(std::string_view on_disk, std::string_view stored) {
  const std::vector<std::string> variants = _norm_variants(stored);
  return std::find(variants.begin(), variants.end(), on_disk) != variants.end();
}

bool _is_shared_dir_variant(std::string_view name) {
  return std::any_of(SHARED_DIR_NAMES.begin(), SHARED_DIR_NAMES.end(),
                     [&](std::string_view shared) { return _name_matches(name, shared); });
}

// The parameter of kNextByTitle; the names are free of control characters.
std::string _title_scan_param(std::int64_t after, const std::vector<std::string>& names) {
  std::string out = "{\"after\":" + std::to_string(after) + ",\"names\":[";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ',';
    out += '"';
    for (char c : names[i]) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "]}";
}

std::optional<std::int64_t> _integer(const std::optional<SqliteRow>& row) {
  if (!row || row->empty() || row->front().is_null) return std::nullopt;
  return row->front().integer;
}

// The names of a path below the join root where the forward direction would join an item's
// chain; with `anchor`, the join root is the shortcut-target folder of that item id.
struct Tail {
  std::vector<std::string> names;
  std::optional<std::string> anchor;
};

// One item whose chain leads to the path.
struct Match {
  size_t unused_top = 0;  // names of the chain above the path's names (fewer is closer)
  size_t db = 0;          // the database's place, newest first
  std::string id;
  bool is_tombstone = false;
};

// Walks up from `stable_id` while the titles match `tail` from its last name up: a cheap way
// to pass over the many items that merely share the last name. With `anchor`, the top name's
// item must be the anchor itself or a child of it.
bool _tail_matches(SqliteDb& con, std::int64_t stable_id, const std::vector<std::string>& tail,
                   std::optional<std::int64_t> anchor) {
  std::int64_t current = stable_id;
  for (size_t i = tail.size(); i-- > 0;) {
    const std::optional<SqliteRow> title = con.query_one(TITLE_QUERY, current);
    if (!title || title->empty() || title->front().is_null) return false;
    if (!_name_matches(tail[i], title->front().text)) return false;
    if (i == 0 && anchor && current == *anchor) return true;
    const std::optional<std::int64_t> parent = _integer(con.query_one(PARENT_QUERY, current));
    if (i == 0) return !anchor || parent == anchor;
    if (!parent) return false;
    current = *parent;
  }
  return false;
}

// How many names of `chain` lie above `tail` when `tail` is its end; no value otherwise.
std::optional<size_t> _unused_top(const std::vector<std::string>& chain,
                                  const std::vector<std::string>& tail) {
  if (tail.empty() || tail.size() > chain.size()) return std::nullopt;
  const size_t offset = chain.size() - tail.size();
  for (size_t i = 0; i < tail.size(); ++i) {
    if (!_name_matches(tail[i], chain[offset + i])) return std::nullopt;
  }
  return offset;
}

// Adds the items of one database whose chain ends in one of `tails`, in the order of their
// stable ids. Returns true when it found a live item whose whole chain is the path: nothing
// can come closer, so the lookup ends there. Throws SqliteError.
bool _collect(SqliteDb& con, size_t db, const std::vector<Tail>& tails,
              const std::vector<std::string>& last_names, std::vector<Match>& matches) {
  // The stable id of each tail's shortcut target; a tail whose target this database lacks
  // leads nowhere in it.
  std::vector<std::optional<std::int64_t>> anchors;
  for (const Tail& tail : tails) {
    anchors.push_back(tail.anchor ? _integer(con.query_one(ITEM_QUERY, *tail.anchor))
                                  : std::nullopt);
  }
  std::int64_t after = std::numeric_limits<std::int64_t>::min();
  while (const std::optional<std::int64_t> stable_id =
             _integer(con.query_one(kNextByTitle, _title_scan_param(after, last_names)))) {
    after = *stable_id;
    std::optional<size_t> best;
    for (size_t t = 0; t < tails.size(); ++t) {
      const Tail& tail = tails[t];
      if (tail.anchor && !anchors[t]) continue;
      if (!_tail_matches(con, *stable_id, tail.names, anchors[t])) continue;
      const std::optional<size_t> unused =
          tail.anchor ? std::optional<size_t>(0)
                      : _unused_top(parent_chain(con, *stable_id), tail.names);
      if (unused && (!best || *unused < *best)) best = unused;
    }
    if (!best) continue;
    const std::optional<SqliteRow> row = con.query_one(kRowQuery, *stable_id);
    if (!row || row->size() < 3 || row->front().is_null) continue;
    const Match& match = matches.emplace_back(
        Match{.unused_top = *best,
              .db = db,
              .id = (*row)[0].text,
              .is_tombstone = !(*row)[2].is_null && (*row)[2].integer != 0});
    if (match.unused_top == 0 && !match.is_tombstone && _is_item_id(match.id)) return true;
  }
  return false;
}

// "メタデータ DB 1/2 "path": what", as the forward lookup says it.
void _trace_db(const std::vector<std::string>& dbs, size_t db, const std::string& what) {
  if (!trace::enabled()) return;
  trace::say("メタデータ DB " + std::to_string(db + 1) + "/" + std::to_string(dbs.size()) + " " +
             trace::quoted(dbs[db]) + ": " + what);
}

std::string _match_text(const Match& match) {
  std::string text = "項目 ID " + trace::quoted(match.id);
  if (match.unused_top > 0) {
    text += "（このパスより上に名前が " + std::to_string(match.unused_top) + " 個）";
  }
  if (match.is_tombstone) text += "（削除済み）";
  return text;
}

// The item id of the path from the metadata databases: the live item whose chain comes
// closest to the path (the fewest names above it), then the newest database, then the first
// row.
std::string _id_from_databases(const std::vector<Tail>& tails, const std::string& target) {
  const std::vector<std::string> dbs = find_metadata_dbs();
  const std::vector<std::string> last_names = _norm_variants(tails.front().names.back());
  std::vector<Match> matches;
  std::optional<std::string> last_err;
  bool answered = false;
  if (dbs.empty()) trace_no_metadata_dbs();
  for (size_t db = 0; db < dbs.size(); ++db) {
    std::optional<SqliteDb> con;
    try {
      con.emplace(SqliteDb::open_read_only(dbs[db]));
      con->query_one(kRowQuery, std::int64_t{0});
    } catch (const SqliteError& error) {
      last_err = error.what();
      _trace_db(dbs, db, "読めません: " + *last_err);
      continue;
    }
    answered = true;
    const size_t before = matches.size();
    bool exact = false;
    try {
      exact = _collect(*con, db, tails, last_names, matches);
    } catch (const SqliteError& error) {
      last_err = error.what();  // what this database gave so far stands
      _trace_db(dbs, db, "途中で読めなくなりました: " + *last_err);
    }
    if (trace::enabled()) {
      if (matches.size() == before) _trace_db(dbs, db, "このパスの項目はありません");
      for (size_t i = before; i < matches.size(); ++i) _trace_db(dbs, db, _match_text(matches[i]));
    }
    if (exact) break;
  }
  std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
    return a.unused_top != b.unused_top ? a.unused_top < b.unused_top : a.db < b.db;
  });
  bool deleted = false;
  for (const Match& match : matches) {
    if (match.is_tombstone) {
      deleted = true;
    } else if (_is_item_id(match.id)) {
      return match.id;
    }
  }
  if (deleted) throw VantrelError(errors::S8_TOMBSTONE, std::string(kTombstoneMessage));
  if (!answered && last_err) {
    throw VantrelError(errors::S9_DB_ERROR, std::string(kUnreadableMessage) + *last_err);
  }
  throw VantrelError(errors::S4_NOT_SYNCED, std::string(kUnknownMessage) + target);
}

// The mount root holding `target` (both resolved), the deepest when roots nest; no value when
// none does.
std::optional<std::string> _holding_root(const std::vector<std::string>& roots,
                                         const std::string& target) {
  std::optional<std::string> found;
  for (const std::string& root : roots) {
    const std::string resolved = sys::resolved_or_self(root);
    if (!sys::is_within(target, resolved)) continue;
    if (!found || sys::components(resolved).size() > sys::components(*found).size()) {
      found = resolved;
    }
  }
  return found;
}

// macOS: the item id the client keeps in the path's own attribute; no value where there is
// none, it cannot be read, or it holds no id.
std::optional<std::string> _attribute_id(const std::string& target) {
  if constexpr (sys::kPlatform != sys::Platform::macos) return std::nullopt;
  const sys::XattrRead read = sys::read_xattr(target, XATTR_ITEM_ID);
  if (read.status != sys::XattrStatus::value) return std::nullopt;
  const std::string_view id = sys::trim(read.value);
  if (!_is_item_id(id)) return std::nullopt;
  return std::string(id);
}

bool _is_my_drive_folder(const std::string& root, const std::string& target) {
  try {
    return sys::same_path(sys::resolved_or_self(my_drive_path(root)), target);
  } catch (const VantrelError&) {
    return false;  // the root has none
  }
}

}  // namespace

std::string item_web_address(std::string_view item_id, bool is_folder, std::string_view file_name) {
  const std::string id(item_id);
  if (is_folder) return std::string(kDriveWeb) + "/drive/folders/" + id;
  const std::string lower = sys::ascii_lower(file_name);
  for (const DocsKind& kind : kDocsKinds) {
    if (lower.size() > kind.suffix.size() && lower.ends_with(kind.suffix)) {
      return std::string(kDocsWeb) + "/" + std::string(kind.editor) + "/d/" + id + "/edit";
    }
  }
  return std::string(kDriveWeb) + "/file/d/" + id + "/view";
}

std::string web_address(const std::string& path) {
  if (!_is_clean_text(path)) {
    throw VantrelError(errors::S10_PATH_NORMALIZE, std::string(kBadTextMessage));
  }
  if (path.empty() || !sys::exists(path)) {
    throw VantrelError(errors::S4_NOT_SYNCED, std::string(kMissingMessage) + path);
  }
  const std::string target = sys::resolved_or_self(path);
  if (!_is_clean_text(target)) {  // a link leading to such a name
    throw VantrelError(errors::S10_PATH_NORMALIZE, std::string(kBadTextMessage));
  }
  if (trace::enabled()) trace::say("パス: " + trace::quoted(target));
  const std::vector<std::string> roots = find_cloud_roots();
  trace_cloud_roots(roots);
  if (roots.empty()) throw VantrelError(errors::S2_DRIVE_NOT_MOUNTED, drive_not_mounted_message());
  const std::optional<std::string> root = _holding_root(roots, target);
  if (!root) throw VantrelError(errors::S2_DRIVE_NOT_MOUNTED, std::string(kOutsideMessage) + target);
  if (trace::enabled()) trace::say("このパスを含むマウント: " + trace::quoted(*root));

  const std::vector<std::string> names = sys::components(target);
  const std::vector<std::string> rel(names.begin() + sys::components(*root).size(), names.end());
  const bool is_folder = sys::is_dir(target);
  if (_is_my_drive_folder(*root, target)) return std::string(MY_DRIVE_WEB_ADDRESS);

  std::vector<Tail> tails;
  if (!rel.empty() && rel.front() == SHORTCUT_TARGETS_DIR) {
    if (rel.size() == 2 && _is_item_id(rel[1])) return item_web_address(rel[1], is_folder, rel[1]);
    if (rel.size() > 2) tails.push_back({{rel.begin() + 2, rel.end()}, rel[1]});
  } else if (!rel.empty()) {
    tails.push_back({rel, std::nullopt});
    if (rel.size() > 1 && _is_shared_dir_variant(rel.front())) {
      tails.push_back({{rel.begin() + 1, rel.end()}, std::nullopt});
    }
  }
  if (tails.empty()) throw VantrelError(errors::S1_NOT_DRIVE_URL, std::string(kNotItemMessage) + target);
  if (const std::optional<std::string> id = _attribute_id(target)) {
    if (trace::enabled()) trace::say("項目 ID の属性: " + trace::quoted(*id));
    return item_web_address(*id, is_folder, rel.back());
  }
  if (trace::enabled() && sys::kPlatform == sys::Platform::macos) {
    trace::say("項目 ID の属性: なし");
  }

  std::string id;
  try {
    id = _id_from_databases(tails, target);
  } catch (const VantrelError&) {
    throw;
  } catch (const std::exception& error) {
    throw VantrelError(errors::S9_DB_ERROR, std::string(kLookupFailedMessage) + error.what());
  }
  return item_web_address(id, is_folder, rel.back());
}

}  // namespace vantrel::resolve
