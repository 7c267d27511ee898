#include "vantrel/resolve/weblink.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <unordered_set>
#include <utility>
#include <vector>

#include "vantrel/errors.h"
#include "vantrel/resolve/footprint.h"
#include "vantrel/resolve/linux_clients.h"
#include "vantrel/resolve/metadata.h"
#include "vantrel/resolve/mounts.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/path_compare.h"
#include "vantrel/sys/platform.h"
#include "vantrel/sys/sqlite_db.h"
#include "vantrel/sys/text.h"
#include "vantrel/sys/unicode.h"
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

// The next item after the stable id ?1 whose local name may be the path's last name in some
// normal form (`TitleFilter`, registered for the name as kTitleFunction). local_title has no
// index, so this reads the table from that row on until it finds one: the whole lookup reads
// each table at most once, a row at a time.
constexpr std::string_view kNextByTitle =
    "SELECT stable_id FROM items WHERE stable_id > ?1 AND vantrel_title(local_title) "
    "ORDER BY stable_id LIMIT 1";
// The same for a whole list of names at once, one scan of the table: every item after the
// stable id ?1 whose local name may be one of the names, by stable id, as
// "stable_id US length US nfd" records joined by RS (names hold no control character).
constexpr std::string_view kAllByTitles =
    "SELECT group_concat(stable_id || char(31) || chars || char(31) || nfd, char(30)) FROM "
    "(SELECT stable_id, length(local_title) AS chars, vantrel_nfd(local_title) AS nfd FROM items "
    "WHERE stable_id > ?1 AND vantrel_title(local_title) ORDER BY stable_id)";
constexpr std::string_view kTitleFunction = "vantrel_title";
// An item's row by its key; run first on each database, it also tells whether the database
// can be read at all (every column of items that the lookup reads is named here).
constexpr std::string_view kRowQuery =
    "SELECT id, is_folder, is_tombstone, local_title FROM items WHERE stable_id = ?";
constexpr std::string_view kNfdFunction = "vantrel_nfd";
// The most names of a chain the forward direction reads.
constexpr size_t kMaxChainNames = 64;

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
constexpr std::string_view kAmbiguousMessage =
    "このパスに当たる Drive の項目が複数のアカウントのメタデータにあり、このマウントがどのアカウ"
    "ントのものか決められないため、URL を出しません。候補: ";
constexpr std::string_view kUnconfirmedMessage =
    "メタデータで見つかった項目から、このパスへ戻れることを確かめられなかったため、URL を出しま"
    "せん: ";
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

// A name on disk stands for a stored name when it is one of the stored name's variants, as
// the forward direction joins them.
bool _name_matches(std::string_view on_disk, std::string_view stored) {
  const std::vector<std::string> variants = _norm_variants(stored);
  return std::find(variants.begin(), variants.end(), on_disk) != variants.end();
}

// The canonical decomposition the title scan compares; ASCII is its own.
std::string _nfd_for_sql(std::string_view text) {
  return sys::is_ascii(text) ? std::string(text) : sys::to_nfd(text);
}

size_t _characters(std::string_view text) {
  size_t count = 0;
  size_t pos = 0;
  char32_t c = 0;
  while (pos < text.size() && sys::utf8_next(text, pos, c)) ++count;
  return count;
}

std::optional<std::int64_t> _integer(const std::optional<SqliteRow>& row) {
  if (!row || row->empty() || row->front().is_null) return std::nullopt;
  return row->front().integer;
}

// The stored titles that may be one of some names on disk in another normal form: those
// whose canonical decomposition (`_nfd_for_sql`) is one of the names' and whose length in
// characters lies between a quarter of the decomposition's (no code point decomposes into
// more than four) and all of it. SQLite calls it for every row of a scan, so it decides what
// it can on the title's bytes as they are: a title must end with the name's fixed tail
// (`is_fixed_at_the_end`), and a name that is all fixed tail has no other form at all; the
// decomposition of a title is built only when the title is not its own.
class TitleFilter {
 public:
  explicit TitleFilter(const std::vector<std::string>& nfds) {
    for (const std::string& nfd : nfds) {
      const size_t characters = _characters(nfd);
      const size_t tail = _fixed_tail(nfd);
      names_.push_back({nfd, tail, tail == nfd.size(), (characters + 3) / 4, characters});
    }
  }

  bool operator()(std::string_view title) const {
    std::optional<size_t> characters;
    std::optional<std::string> title_nfd;
    for (const Name& name : names_) {
      if (title.size() < name.tail ||
          title.compare(title.size() - name.tail, name.tail,
                        std::string_view(name.nfd).substr(name.nfd.size() - name.tail)) != 0) {
        continue;
      }
      if (name.whole) {
        if (title.size() == name.nfd.size()) return true;
        continue;
      }
      if (!characters) characters = _characters(title);
      if (*characters < name.lo || *characters > name.hi) continue;
      if (title == name.nfd) return true;
      if (!title_nfd) title_nfd = sys::is_nfd(title) ? std::string(title) : sys::to_nfd(title);
      if (*title_nfd == name.nfd) return true;
    }
    return false;
  }

 private:
  struct Name {
    std::string nfd;
    size_t tail;  // bytes at the end that every title of this decomposition ends with
    bool whole;   // the tail is all of it: the title is the decomposition itself
    size_t lo;
    size_t hi;
  };

  // The bytes of the longest run at the end of `nfd` of code points fixed at the end.
  static size_t _fixed_tail(std::string_view nfd) {
    size_t start = nfd.size();
    size_t pos = 0;
    char32_t cp = 0;
    while (pos < nfd.size()) {
      const size_t at = pos;
      if (!sys::utf8_next(nfd, pos, cp)) return 0;
      if (!is_fixed_at_the_end(cp)) {
        start = nfd.size();
      } else if (start == nfd.size()) {
        start = at;
      }
    }
    return nfd.size() - start;
  }

  std::vector<Name> names_;
};

// A whole chain of names the path's item must have, top-most first; with `anchor`, the
// top-most name's item lies directly in the shortcut target of that item id instead of at the
// top.
struct Expected {
  std::vector<std::string> chain = {};
  std::optional<std::string> anchor = {};
  /// The top-most name's item lies directly in My Drive (an item of a My Drive name at the
  /// top): the chain as a mirror folder holds it.
  bool under_my_drive = false;
};

// One database's answer for the path.
struct Found {
  size_t db = 0;
  std::string id;
};

// True when the item `stable_id` has exactly the chain `expected`: its names from the bottom
// up, then at the top either no parent at all (the forward direction's chain ends there), or,
// with an anchor, the anchor as its parent (and not itself).
// The chain ends at `item`: it has no parent, or one without a title.
bool _is_top(SqliteDb& con, std::int64_t item, std::unordered_set<std::int64_t>& visited) {
  const std::optional<std::int64_t> parent = _integer(con.query_one(PARENT_QUERY, item));
  if (!parent || visited.contains(*parent)) return true;
  const std::optional<SqliteRow> above = con.query_one(TITLE_QUERY, *parent);
  return !above || above->empty() || above->front().is_null;
}

// The item `item` is My Drive: a top-most item of a My Drive name.
bool _is_my_drive_item(SqliteDb& con, std::int64_t item,
                       std::unordered_set<std::int64_t>& visited) {
  if (!visited.insert(item).second) return false;
  const std::optional<SqliteRow> title = con.query_one(TITLE_QUERY, item);
  if (!title || title->empty() || title->front().is_null) return false;
  return is_my_drive_name(title->front().text) && _is_top(con, item, visited);
}

bool _has_chain(SqliteDb& con, std::int64_t stable_id, const std::vector<std::string>& expected,
                std::optional<std::int64_t> anchor, bool under_my_drive) {
  std::int64_t current = stable_id;
  std::unordered_set<std::int64_t> visited;
  for (size_t i = expected.size(); i-- > 0;) {
    if (!visited.insert(current).second) return false;
    if (anchor && current == *anchor) return false;
    const std::optional<SqliteRow> title = con.query_one(TITLE_QUERY, current);
    if (!title || title->empty() || title->front().is_null) return false;
    if (!_name_matches(expected[i], title->front().text)) return false;
    const std::optional<std::int64_t> parent = _integer(con.query_one(PARENT_QUERY, current));
    if (i > 0) {
      if (!parent) return false;
      current = *parent;
      continue;
    }
    if (anchor) return parent == anchor;
    if (under_my_drive) return parent && _is_my_drive_item(con, *parent, visited);
    // The chain goes on above when the parent is a new item with a title.
    return _is_top(con, current, visited);
  }
  return false;
}

// The database's live item with one of the expected chains, the first by stable id; adds to
// `deleted` the ids of deleted items met before it that have one. Throws SqliteError.
// With `candidates` (the items named `last_name`, by stable id, read beforehand for several
// paths at once), those are tried instead of scanning the table.
std::optional<std::string> _find_in(SqliteDb& con, const std::vector<Expected>& forms,
                                    const std::string& last_name, bool is_folder,
                                    std::vector<std::string>& deleted,
                                    const std::vector<std::int64_t>* candidates = nullptr) {
  const std::string nfd = _nfd_for_sql(last_name);
  if (candidates == nullptr) con.add_predicate(kTitleFunction, TitleFilter({nfd}));
  std::vector<std::optional<std::int64_t>> anchors;
  for (const Expected& form : forms) {
    anchors.push_back(form.anchor ? _integer(con.query_one(ITEM_QUERY, *form.anchor))
                                  : std::nullopt);
  }
  std::int64_t after = std::numeric_limits<std::int64_t>::min();
  size_t next_candidate = 0;
  const auto next = [&]() -> std::optional<std::int64_t> {
    if (candidates == nullptr) {
      return _integer(con.query_one(kNextByTitle, after));
    }
    if (next_candidate == candidates->size()) return std::nullopt;
    return (*candidates)[next_candidate++];
  };
  while (const std::optional<std::int64_t> stable_id = next()) {
    after = *stable_id;
    bool matches = false;
    for (size_t f = 0; f < forms.size() && !matches; ++f) {
      if (forms[f].anchor && !anchors[f]) continue;  // this database lacks the target
      matches = _has_chain(con, *stable_id, forms[f].chain, anchors[f], forms[f].under_my_drive);
    }
    if (!matches) continue;
    const std::optional<SqliteRow> row = con.query_one(kRowQuery, *stable_id);
    if (!row || row->size() < 3 || row->front().is_null) continue;
    if (!(*row)[2].is_null && (*row)[2].integer != 0) {
      deleted.push_back((*row)[0].text);
      continue;
    }
    const bool row_is_folder = !(*row)[1].is_null && (*row)[1].integer != 0;
    if (row_is_folder != is_folder || !is_item_id((*row)[0].text)) continue;
    return (*row)[0].text;
  }
  return std::nullopt;
}

// "メタデータ DB 1/2 "path": what", as the forward lookup says it.
void _trace_db(const std::vector<std::string>& dbs, size_t db, const std::string& what) {
  if (!trace::enabled()) return;
  trace::say("メタデータ DB " + std::to_string(db + 1) + "/" + std::to_string(dbs.size()) + " " +
             trace::quoted(dbs[db]) + ": " + what);
}

// macOS: the item id the client keeps in the path's own attribute; no value where there is
// none, it cannot be read, or it holds no id.
std::optional<std::string> _attribute_id(const std::string& target) {
  if constexpr (sys::kPlatform != sys::Platform::macos) return std::nullopt;
  const sys::XattrRead read = sys::read_xattr(target, XATTR_ITEM_ID);
  if (read.status != sys::XattrStatus::value) return std::nullopt;
  const std::string_view id = sys::trim(read.value);
  if (!is_item_id(id)) return std::nullopt;
  return std::string(id);
}

// macOS: which of `found` the mount holding `target` belongs to, told by the item id in the
// attribute of the nearest folder above the path that has one: the databases that know that
// id as a live item are the mount's account. `found` unchanged where nothing tells.
std::vector<Found> _tie_to_mount(MetadataDbs& dbs, std::vector<Found> found,
                                 const std::string& target, const std::string& root) {
  if constexpr (sys::kPlatform != sys::Platform::macos) return found;
  std::optional<std::string> anchor;
  for (std::string folder = sys::parent(target);
       sys::is_within(folder, root) && !sys::same_path(folder, root);
       folder = sys::parent(folder)) {
    if ((anchor = _attribute_id(folder))) break;
  }
  if (!anchor) return found;
  if (trace::enabled()) trace::say("上のフォルダの項目 ID の属性: " + trace::quoted(*anchor));
  std::vector<Found> tied;
  for (const Found& f : found) {
    try {
      const std::optional<SqliteRow> row = dbs.open(f.db).query_one(ITEM_QUERY, *anchor);
      if (row && row->size() > 2 && ((*row)[2].is_null || (*row)[2].integer == 0)) {
        tied.push_back(f);
      }
    } catch (const SqliteError&) {
      // read before; a database that stops answering ties nothing
    }
  }
  return tied.empty() ? found : tied;
}

// The items of each database named like any of several paths' last names, read in one scan of
// the table per database the first time that database is asked, so that a list of paths costs
// about one path's scan.
class TitleBatch {
 public:
  TitleBatch() = default;
  explicit TitleBatch(const std::vector<std::string>& last_names) {
    for (const std::string& name : last_names) {
      const std::string nfd = _nfd_for_sql(name);
      if (std::find(names_.begin(), names_.end(), nfd) != names_.end()) continue;
      names_.push_back(nfd);
    }
  }

  /// The stable ids of the items of database `db` (open as `con`) named `last_name`, in order,
  /// as the title scan would meet them; null when the name is not in the batch or the batch
  /// could not be read (the caller then scans for it alone).
  const std::vector<std::int64_t>* candidates(SqliteDb& con, size_t db,
                                              const std::string& last_name) {
    const std::string nfd = _nfd_for_sql(last_name);
    if (names_.size() < 2 || std::find(names_.begin(), names_.end(), nfd) == names_.end()) {
      return nullptr;
    }
    if (read_.size() <= db) read_.resize(db + 1);
    if (!read_[db]) read_[db] = _read(con);
    if (!*read_[db]) return nullptr;
    const size_t characters = _characters(nfd);
    std::vector<std::int64_t>& ids = found_[{db, nfd}];
    ids.clear();
    for (const Item& item : **read_[db]) {
      if (item.nfd == nfd && item.characters >= (characters + 3) / 4 &&
          item.characters <= characters) {
        ids.push_back(item.stable_id);
      }
    }
    return &ids;
  }

 private:
  struct Item {
    std::int64_t stable_id;
    size_t characters;
    std::string nfd;
  };
  using Items = std::optional<std::vector<Item>>;

  Items _read(SqliteDb& con) const {
    try {
      con.add_text_function(kNfdFunction, _nfd_for_sql);
      con.add_predicate(kTitleFunction, TitleFilter(names_));
      const std::optional<SqliteRow> row =
          con.query_one(kAllByTitles, std::numeric_limits<std::int64_t>::min());
      std::vector<Item> items;
      if (!row || row->empty() || row->front().is_null) return items;
      const std::string& text = row->front().text;
      for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\x1e', start);
        if (end == std::string::npos) end = text.size();
        const std::string record = text.substr(start, end - start);
        const size_t first = record.find('\x1f');
        const size_t second = record.find('\x1f', first + 1);
        if (first == std::string::npos || second == std::string::npos) return std::nullopt;
        items.push_back(
            {std::stoll(record.substr(0, first)),
             static_cast<size_t>(std::stoull(record.substr(first + 1, second - first - 1))),
             record.substr(second + 1)});
        start = end + 1;
      }
      std::stable_sort(items.begin(), items.end(),
                       [](const Item& a, const Item& b) { return a.stable_id < b.stable_id; });
      return items;
    } catch (const SqliteError&) {
      return std::nullopt;
    } catch (const std::logic_error&) {  // a number that does not read
      return std::nullopt;
    }
  }

  std::vector<std::string> names_;
  std::vector<std::optional<Items>> read_;
  std::map<std::pair<size_t, std::string>, std::vector<std::int64_t>> found_;
};

// The item id of the path from the metadata databases: the live item whose whole chain of
// names is one of `forms`, when exactly one item id has it over all databases.
std::string _id_from_databases(MetadataDbs& open_dbs, TitleBatch& batch,
                               const std::vector<Expected>& forms, const std::string& target,
                               const std::vector<Mount>& mounts, const Mount& mount,
                               bool is_folder) {
  const std::string& root = mount.path;
  const std::vector<std::string>& dbs = open_dbs.paths();
  // A mount tied to an account is answered by that account's database alone, when there is
  // one; a mount tied to none, by the databases of the accounts it may be of.
  const bool tied =
      !mount.account.empty() && std::any_of(dbs.begin(), dbs.end(), [&](const std::string& db) {
        return account_of_db(db) == mount.account;
      });
  const std::string& last_name = forms.front().chain.back();
  std::vector<Found> found;
  std::optional<std::string> last_err;
  bool answered = false;
  bool deleted = false;
  if (dbs.empty()) trace_no_metadata_dbs();
  for (size_t db = 0; db < dbs.size(); ++db) {
    if (tied ? account_of_db(dbs[db]) != mount.account
             : !may_belong(mounts, mount, account_of_db(dbs[db]))) {
      continue;
    }
    SqliteDb* con = nullptr;
    try {
      con = &open_dbs.open(db);
      con->query_one(kRowQuery, std::int64_t{0});
    } catch (const SqliteError& error) {
      last_err = error.what();
      _trace_db(dbs, db, "読めません: " + *last_err);
      continue;
    }
    answered = true;
    std::vector<std::string> deleted_here;
    std::optional<std::string> id;
    try {
      id = _find_in(*con, forms, last_name, is_folder, deleted_here,
                    batch.candidates(*con, db, last_name));
    } catch (const SqliteError& error) {
      last_err = error.what();  // what this database gave so far stands
      _trace_db(dbs, db, "途中で読めなくなりました: " + *last_err);
    }
    deleted = deleted || !deleted_here.empty();
    if (id) found.push_back({db, *id});
    if (trace::enabled()) {
      for (const std::string& gone : deleted_here) {
        _trace_db(dbs, db, "項目 ID " + trace::quoted(gone) + "（削除済み）");
      }
      if (id) _trace_db(dbs, db, "項目 ID " + trace::quoted(*id));
      if (!id && deleted_here.empty()) _trace_db(dbs, db, "このパスの項目はありません");
    }
  }
  const auto distinct = [](const std::vector<Found>& all) {
    std::vector<std::string> ids;
    for (const Found& f : all) {
      if (std::find(ids.begin(), ids.end(), f.id) == ids.end()) ids.push_back(f.id);
    }
    return ids;
  };
  std::vector<std::string> ids = distinct(found);
  if (ids.size() > 1) ids = distinct(_tie_to_mount(open_dbs, found, target, root));
  if (ids.size() == 1) return ids.front();
  if (ids.size() > 1) {
    std::string message(kAmbiguousMessage);
    for (size_t i = 0; i < ids.size(); ++i) {
      message += (i == 0 ? "" : " ") + item_web_address(ids[i], is_folder, last_name);
    }
    throw VantrelError(errors::S3_AMBIGUOUS_ACCOUNT, message);
  }
  if (deleted) throw VantrelError(errors::S8_TOMBSTONE, std::string(kTombstoneMessage));
  if (!answered && last_err) {
    throw VantrelError(errors::S9_DB_ERROR, std::string(kUnreadableMessage) + *last_err);
  }
  throw VantrelError(errors::S4_NOT_SYNCED, std::string(kUnknownMessage) + target);
}

// The forward direction's answer for `id` includes the path (for a file, its folder): the
// address leads back here.
bool _leads_back(MetadataDbs& dbs, const std::vector<Mount>& roots, const std::string& id,
                 const std::string& target, bool is_folder) {
  if (trace::enabled()) trace::say("確認: 項目 ID " + trace::quoted(id) + " から引き直します");
  const std::string expected = is_folder ? target : sys::resolved_or_self(sys::parent(target));
  for (const ResolveResult& match : metadata_matches(roots, id, dbs)) {
    if (sys::same_path(sys::resolved_or_self(match.path), expected)) return true;
  }
  return false;
}

// The mount holding `target`, its path resolved, the deepest when mounts nest; no value when
// none does.
std::optional<Mount> _holding_mount(const std::vector<Mount>& mounts, const std::string& target) {
  std::optional<Mount> found;
  for (const Mount& mount : mounts) {
    const std::string resolved = sys::resolved_or_self(mount.path);
    if (!sys::is_within(target, resolved)) continue;
    if (!found || sys::components(resolved).size() > sys::components(found->path).size()) {
      found = mount;
      found->path = resolved;
    }
  }
  return found;
}

// The top-level live folders of a database, as "id US title" records joined by RS: My Drive,
// the shared drives, the targets of shortcuts (names hold no control character).
constexpr std::string_view kTopFolders =
    "SELECT group_concat(id || char(31) || local_title, char(30)) FROM items WHERE is_folder "
    "AND NOT is_tombstone AND local_title IS NOT NULL AND stable_id NOT IN (SELECT "
    "item_stable_id FROM stable_parents) AND stable_id > ?";

// The item id of My Drive in the databases of the accounts `mount` may be of: the top-level
// folder of a My Drive name, when exactly one id is
// found.
std::optional<std::string> _my_drive_id(MetadataDbs& dbs, const std::vector<Mount>& mounts,
                                        const Mount& mount) {
  std::vector<std::string> ids;
  for (size_t db = 0; db < dbs.paths().size(); ++db) {
    if (!may_belong(mounts, mount, account_of_db(dbs.paths()[db]))) continue;
    try {
      const std::optional<SqliteRow> row =
          dbs.open(db).query_one(kTopFolders, std::numeric_limits<std::int64_t>::min());
      if (!row || row->empty() || row->front().is_null) continue;
      const std::string_view text = row->front().text;
      for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\x1e', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view record = text.substr(start, end - start);
        start = end + 1;
        const size_t cut = record.find('\x1f');
        if (cut == std::string_view::npos || !is_my_drive_name(record.substr(cut + 1))) continue;
        const std::string id(record.substr(0, cut));
        if (is_item_id(id) && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
      }
    } catch (const SqliteError&) {
      // a database that cannot be read names no My Drive
    }
  }
  if (ids.size() != 1) return std::nullopt;
  return ids.front();
}

// The address of My Drive opens the first mount's My Drive: that folder gives it back.
bool _is_first_my_drive(const std::vector<Mount>& mounts, const std::string& target) {
  try {
    return sys::same_path(sys::resolved_or_self(my_drive_of(mounts, 0)), target);
  } catch (const VantrelError&) {
    return false;  // the mount has none
  }
}

}  // namespace

bool is_fixed_at_the_end(char32_t cp) {
  if (cp < 0x80) return cp != U'K' && cp != U';' && cp != U'`';
  // Hiragana and katakana, less the voiced forms (each its own base and a voicing mark) and
  // the marks themselves.
  const bool kana =
      (cp >= 0x3041 && cp <= 0x3096) || (cp >= 0x30A1 && cp <= 0x30FA) || cp == 0x30FC;
  if (!kana) return false;
  std::string text;
  sys::utf8_append(text, cp);
  return sys::is_nfd(text);
}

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

struct WebLookup::State {
  std::optional<MountSearch> mounts;  // found at the first path that needs them
  std::optional<MetadataDbs> dbs;     // listed at the first path that needs them
  TitleBatch batch;                   // the paths' names, read once per database
};

WebLookup::WebLookup() : state_(std::make_unique<State>()) {}

WebLookup::WebLookup(const std::vector<std::string>& paths) : WebLookup() {
  std::vector<std::string> names;
  for (const std::string& path : paths) {
    if (!_is_clean_text(path) || path.empty() || !sys::exists(path)) continue;
    const std::vector<std::string> parts = sys::components(sys::resolved_or_self(path));
    if (!parts.empty() && _is_clean_text(parts.back())) names.push_back(parts.back());
  }
  state_->batch = TitleBatch(names);
}
WebLookup::~WebLookup() = default;

std::string web_address(const std::string& path) { return WebLookup().address(path); }

std::string WebLookup::address(const std::string& path) {
  if (!_is_clean_text(path)) {
    throw VantrelError(errors::S10_PATH_NORMALIZE, std::string(kBadTextMessage));
  }
  // GNOME's Drive names each item by its id, in the path itself (its Docs files are links
  // that cannot be followed, and its address form names nothing on disk).
  if (std::optional<std::string> address = linux_client_web_address_by_text(path)) return *address;
  if (path.empty() || !sys::exists(path)) {
    throw VantrelError(errors::S4_NOT_SYNCED, std::string(kMissingMessage) + path);
  }
  const std::string target = sys::resolved_or_self(path);
  if (!_is_clean_text(target)) {  // a link leading to such a name
    throw VantrelError(errors::S10_PATH_NORMALIZE, std::string(kBadTextMessage));
  }
  if (trace::enabled()) trace::say("パス: " + trace::quoted(target));
  if (!state_->mounts) state_->mounts = search_mounts();
  const std::vector<Mount>& roots = state_->mounts->mounts;
  trace_mounts(*state_->mounts);
  const std::optional<Mount> mount = _holding_mount(roots, target);
  if (!mount) {
    // A path on another Linux client's mount is that client's to name.
    if (std::optional<std::string> address = linux_client_web_address(target)) return *address;
    if (roots.empty())
      throw VantrelError(errors::S2_DRIVE_NOT_MOUNTED, drive_not_mounted_message(*state_->mounts));
    throw VantrelError(errors::S2_DRIVE_NOT_MOUNTED, std::string(kOutsideMessage) + target);
  }
  const std::string* root = &mount->path;
  if (trace::enabled()) trace::say("このパスを含むマウント: " + trace::quoted(*root));

  const std::vector<std::string> names = sys::components(target);
  const std::vector<std::string> rel(names.begin() + sys::components(*root).size(), names.end());
  const bool is_folder = sys::is_dir(target);
  // My Drive of the first mount is what the address of My Drive opens; a mirror folder is
  // its account's My Drive.
  if (_is_first_my_drive(roots, target)) return std::string(MY_DRIVE_WEB_ADDRESS);
  if (mount->is_mirror() && rel.empty()) {
    // Another account's My Drive: its own folder's address, where its database names it.
    if (!state_->dbs) state_->dbs.emplace();
    const std::optional<std::string> id = _my_drive_id(*state_->dbs, roots, *mount);
    return id ? item_web_address(*id, true, "") : std::string(MY_DRIVE_WEB_ADDRESS);
  }

  // The whole chain of names the item has, by where the path lies below the mount: in a
  // shortcut's target, the names below it, hanging from the target; in a shared drive, with
  // or without the shared drives' folder on top, and never a chain of My Drive; elsewhere
  // (My Drive among it) the names as they are.
  std::vector<Expected> forms;
  const bool verify = !(rel.size() == 2 && rel.front() == SHORTCUT_TARGETS_DIR);
  if (mount->is_mirror()) {
    forms.push_back({rel, std::nullopt, /*under_my_drive=*/true});
  } else if (!rel.empty() && rel.front() == SHORTCUT_TARGETS_DIR) {
    if (rel.size() == 2 && is_item_id(rel[1])) return item_web_address(rel[1], is_folder, rel[1]);
    if (rel.size() > 2 && is_item_id(rel[1]))
      forms.push_back({{rel.begin() + 2, rel.end()}, rel[1]});
  } else if (!rel.empty() && is_shared_dir_name(rel.front())) {
    if (rel.size() > 1) {
      forms.push_back({rel, std::nullopt});
      if (!is_my_drive_name(rel[1])) forms.push_back({{rel.begin() + 1, rel.end()}, std::nullopt});
    }
  } else if (!rel.empty()) {
    forms.push_back({rel, std::nullopt});
  }
  // The forward direction reads at most this many names of a chain.
  std::erase_if(forms, [](const Expected& form) { return form.chain.size() > kMaxChainNames; });
  if (forms.empty())
    throw VantrelError(errors::S1_NOT_DRIVE_URL, std::string(kNotItemMessage) + target);
  if (const std::optional<std::string> id = _attribute_id(target)) {
    if (trace::enabled()) trace::say("項目 ID の属性: " + trace::quoted(*id));
    return item_web_address(*id, is_folder, rel.back());
  }
  if (trace::enabled() && sys::kPlatform == sys::Platform::macos) {
    trace::say("項目 ID の属性: なし");
  }

  std::string id;
  try {
    if (!state_->dbs) state_->dbs.emplace();
    id = _id_from_databases(*state_->dbs, state_->batch, forms, target, roots, *mount, is_folder);
    if (verify && !_leads_back(*state_->dbs, roots, id, target, is_folder)) {
      throw VantrelError(errors::S4_NOT_SYNCED, std::string(kUnconfirmedMessage) + target);
    }
  } catch (const VantrelError&) {
    throw;
  } catch (const std::exception& error) {
    throw VantrelError(errors::S9_DB_ERROR, std::string(kLookupFailedMessage) + error.what());
  }
  return item_web_address(id, is_folder, rel.back());
}

}  // namespace vantrel::resolve
