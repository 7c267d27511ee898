/*
 * Finds the FUSE client's mounts in a mount table, ties each one to its label's configuration and
 * cache database, and answers both lookups from that database: an item id to a path under the
 * mount, and a path under a mount to a web address. `ocamlfuse_mounts` builds each mount through
 * `_mount` and then marks mounts whose databases resolve to the same file, and `ocamlfuse_client`
 * wraps them in `OcamlfuseClient` only when there is at least one. Each query opens the database
 * read-only afresh, so nothing is kept between calls. A mount with no database, or a shared one,
 * is reported but never queried.
 */
#include "vantrel/resolve/ocamlfuse.h"

#include <array>
#include <cstddef>
#include <exception>
#include <utility>

#include "vantrel/errors.h"
#include "vantrel/resolve/weblink.h"
#include "vantrel/sys/env.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/path_compare.h"
#include "vantrel/sys/sqlite_db.h"
#include "vantrel/sys/text.h"
#include "vantrel/trace.h"

namespace vantrel::resolve {

using errors::VantrelError;
using sys::SqliteDb;

namespace {

constexpr std::string_view kClientName = "google-drive-ocamlfuse";
constexpr std::string_view kDefaultLabel = "default";
constexpr std::string_view kLabelSourcePrefix = "gdfuse#";
constexpr std::string_view kTrashDir = ".Trash";
constexpr std::string_view kFolderMime = "application/vnd.google-apps.folder";
// The size limit given to `read_small_file` for the configuration; a read that yields no value
// counts as an empty configuration.
constexpr std::size_t kMaxConfigBytes = 64 * 1024;

// The newest row of the id that the client has found on Drive, one in use before one trashed.
constexpr std::string_view kByIdSql =
    "SELECT path, trashed FROM resource WHERE remote_id = ?1 AND state <> 'NotFound' "
    "ORDER BY COALESCE(trashed, 0), id LIMIT 1";
// Path to id for an item outside the trash. A null `trashed` counts as not trashed, rows without a
// remote id or marked NotFound are left out, and the lowest row id wins when several rows share a
// path.
constexpr std::string_view kByPathSql =
    "SELECT remote_id, mime_type FROM resource WHERE path = ?1 AND COALESCE(trashed, 0) = 0 "
    "AND state <> 'NotFound' AND remote_id IS NOT NULL ORDER BY id LIMIT 1";
// The same lookup inside the trash, where `trashed` must be exactly 1.
constexpr std::string_view kByTrashedPathSql =
    "SELECT remote_id, mime_type FROM resource WHERE path = ?1 AND trashed = 1 "
    "AND state <> 'NotFound' AND remote_id IS NOT NULL ORDER BY id LIMIT 1";

// Put first in `why_not` only when at least one database was opened.
constexpr std::string_view kNotCachedMessage =
    "google-drive-ocamlfuse のキャッシュにこの項目がありません（キャッシュに載るのは、"
    "マウント先で開いたことのあるフォルダの中身だけです）。マウント先で親フォルダを開いてから"
    "再試行してください。";
constexpr std::string_view kNoDatabaseMessage =
    "google-drive-ocamlfuse のキャッシュ データベースが見つかりません（マウント: ";
constexpr std::string_view kReadFailedMessage = "google-drive-ocamlfuse のキャッシュを読めません: ";
constexpr std::string_view kPathNotCachedMessage =
    "google-drive-ocamlfuse のキャッシュにこのパスの項目がありません（マウント先で親フォルダを"
    "開くと記録されます）: ";
constexpr std::string_view kTrashFolderMessage =
    "ゴミ箱のフォルダそのものは Drive の項目ではありません: ";
constexpr std::string_view kTrashedNote = "この項目は Drive のゴミ箱にあります。";
// Used by `find`, `web_address` and `report` for a mount whose database another mount also uses.
constexpr std::string_view kSharedDatabaseMessage =
    "google-drive-ocamlfuse の複数のマウントが同じキャッシュを指していて、どのマウントのものか"
    "決められません（-label でマウントしたときは、/etc/fstab で gdfuse#<ラベル> としてマウント"
    "すると区別できます）: ";

// The editors of Google's own document kinds, by their Drive type.
struct DocsEditor {
  std::string_view mime_type;
  std::string_view editor;
};
// `_address` turns these types into "<kDocsWeb>/<editor>/d/<id>/edit"; any other type falls
// through to `item_web_address`.
constexpr std::array<DocsEditor, 4> kDocsEditors{{
    {"application/vnd.google-apps.document", "document"},
    {"application/vnd.google-apps.spreadsheet", "spreadsheets"},
    {"application/vnd.google-apps.presentation", "presentation"},
    {"application/vnd.google-apps.form", "forms"},
}};
constexpr std::string_view kDocsWeb = "https://docs.google.com";
constexpr std::string_view kFoldersWeb = "https://drive.google.com/drive/folders/";

// The value of `key` in the client's configuration text ("key=value" lines); empty values
// count as none.
std::optional<std::string> _config_value(std::string_view config, std::string_view key) {
  // The first line whose trimmed key matches decides, even when its value is empty. For example,
  // "cache_directory = /data/gd" gives "/data/gd". Lines without '=' are skipped.
  while (!config.empty()) {
    const std::size_t end = config.find('\n');
    const std::string_view line = config.substr(0, end);
    // A last line with no trailing newline ends the loop here.
    config = end == std::string_view::npos ? std::string_view() : config.substr(end + 1);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || sys::trim(line.substr(0, eq)) != key) continue;
    const std::string_view value = sys::trim(line.substr(eq + 1));
    if (value.empty()) return std::nullopt;
    return std::string(value);
  }
  return std::nullopt;
}

// An unset variable and an empty one both give `fallback`.
std::string _env_or(std::string_view name, const std::string& fallback) {
  const std::optional<std::string> value = sys::get_env(name);
  return value && !value->empty() ? *value : fallback;
}

OcamlfuseMount _mount(const sys::MountEntry& entry) {
  OcamlfuseMount mount;
  mount.mount_point = entry.mount_point;
  // The source "gdfuse#work" gives the label "work"; "gdfuse#" alone, or any other source, gives
  // "default".
  mount.label = entry.source.starts_with(kLabelSourcePrefix) &&
                        entry.source.size() > kLabelSourcePrefix.size()
                    ? entry.source.substr(kLabelSourcePrefix.size())
                    : std::string(kDefaultLabel);
  const std::string home = sys::home_dir();
  const std::string xdg_config = sys::join(
      sys::join(_env_or("XDG_CONFIG_HOME", sys::join(home, ".config")), "gdfuse"), mount.label);
  const std::string xdg_cache = sys::join(
      sys::join(_env_or("XDG_CACHE_HOME", sys::join(home, ".cache")), "gdfuse"), mount.label);
  const std::string classic = sys::join(sys::join(home, ".gdfuse"), mount.label);
  // The XDG layout is chosen only when its config file exists. Otherwise the classic
  // `~/.gdfuse/<label>` is used even when its config is missing too, and then the configuration
  // text is empty.
  const bool xdg = sys::is_regular_file(sys::join(xdg_config, "config"));
  const std::string config_file = sys::join(xdg ? xdg_config : classic, "config");
  const std::string config = sys::read_small_file(config_file, kMaxConfigBytes).value_or("");
  // A configured `cache_directory` goes ahead of both default layouts.
  if (auto folder = _config_value(config, "cache_directory")) {
    mount.database_places.push_back(sys::join(*folder, "cache.db"));
  }
  mount.team_drive_id = _config_value(config, "team_drive_id");
  // The layout the configuration chose first, then the other one (-xdgbd without a config).
  const std::string xdg_db = sys::join(xdg_cache, "cache.db");
  const std::string classic_db = sys::join(sys::join(classic, "cache"), "cache.db");
  mount.database_places.push_back(xdg ? xdg_db : classic_db);
  mount.database_places.push_back(xdg ? classic_db : xdg_db);
  // `database` is the first place that is a regular file. When none is, it stays empty, and `find`
  // and `report` turn that into the message listing every place tried.
  for (const std::string& place : mount.database_places) {
    if (sys::is_regular_file(place)) {
      mount.database = place;
      break;
    }
  }
  return mount;
}

// The local path of a stored path ("/" for the mount's root) under `mount_point`; no value for
// a path that is not absolute or climbs out with "." or "..".
std::optional<std::string> _local_path(const std::string& mount_point, std::string_view stored,
                                       bool trashed) {
  // Mount "/mnt/gd", stored "/a//b" and trashed give "/mnt/gd/.Trash/a/b". Empty names are
  // skipped, and stored "/" gives the mount point (or its `.Trash`). A "." or ".." anywhere
  // rejects the whole path, so the result never climbs out of the mount.
  if (!stored.starts_with('/')) return std::nullopt;
  std::string path = trashed ? sys::join(mount_point, kTrashDir) : mount_point;
  std::string_view rest = stored.substr(1);
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view name = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (name.empty()) continue;
    if (name == "." || name == "..") return std::nullopt;
    path = sys::join(path, name);
  }
  return path;
}

// A dangling symlink counts as on disk.
bool _on_disk(const std::string& path) { return sys::exists(path) || sys::is_symlink(path); }

// Folders get the folder form of `item_web_address`, and the four document types get their editor
// address. Any other type, including the empty text of a null column, gets the file form.
std::string _address(const std::string& id, std::string_view mime_type) {
  if (mime_type == kFolderMime) return item_web_address(id, true, "");
  for (const DocsEditor& docs : kDocsEditors) {
    if (docs.mime_type == mime_type) {
      return std::string(kDocsWeb) + "/" + std::string(docs.editor) + "/d/" + id + "/edit";
    }
  }
  return item_web_address(id, false, "");
}

class OcamlfuseClient final : public LinuxClient {
 public:
  explicit OcamlfuseClient(std::vector<OcamlfuseMount> mounts) : mounts_(std::move(mounts)) {}

  // The first mount that is a folder, mounts no shared drive and has no shared database; its mount
  // point is itself the My Drive root.
  std::optional<ResolveResult> my_drive() override {
    for (const OcamlfuseMount& mount : mounts_) {
      if (mount.team_drive_id || mount.shared_database || !sys::is_dir(mount.mount_point)) continue;
      return ResolveResult{.path = mount.mount_point,
                           .item_id = std::nullopt,
                           .is_my_drive_root = true,
                           .source = std::string(SOURCE_OCAMLFUSE),
                           .note = std::nullopt};
    }
    return std::nullopt;
  }

  // Mounts are tried in order, and the first row whose path is still on disk wins. A failed read
  // is recorded and the search goes on to the next mount.
  ClientFind find(const std::string& item_id) override {
    ClientFind answer;
    bool asked = false;
    for (const OcamlfuseMount& mount : mounts_) {
      if (!mount.database) {
        answer.why_not.push_back(_no_database(mount));
        continue;
      }
      if (mount.shared_database) {
        answer.why_not.push_back(std::string(kSharedDatabaseMessage) + mount.mount_point);
        continue;
      }
      try {
        SqliteDb db = SqliteDb::open_read_only(*mount.database);
        // Set once the database opens, so a query that then throws still counts as asked.
        asked = true;
        const std::optional<sys::SqliteRow> row = db.query_one(kByIdSql, item_id);
        if (trace::enabled()) {
          trace::say(std::string(kClientName) + " のキャッシュ " + trace::quoted(*mount.database) +
                     (row ? ": あり" : ": なし"));
        }
        // A row with no path, or one too short to hold both columns, is passed over rather than
        // reported.
        if (!row || row->size() < 2 || (*row)[0].is_null) continue;
        // A null `trashed` counts as not trashed, as the query's COALESCE orders it.
        const bool trashed = !(*row)[1].is_null && (*row)[1].integer != 0;
        const std::optional<std::string> path =
            _local_path(mount.mount_point, (*row)[0].text, trashed);
        // A cached path no longer on disk does not count; the next mount may still hold the item.
        if (!path || !_on_disk(*path)) continue;
        answer.found = ResolveResult{
            .path = *path,
            .item_id = item_id,
            .is_my_drive_root = false,
            .source = std::string(SOURCE_OCAMLFUSE),
            .note = trashed ? std::optional<std::string>(kTrashedNote) : std::nullopt};
        return answer;
      } catch (const std::exception& error) {
        answer.read_failed = true;
        answer.why_not.push_back(std::string(kReadFailedMessage) + error.what());
      }
    }
    if (asked) answer.why_not.insert(answer.why_not.begin(), std::string(kNotCachedMessage));
    return answer;
  }

  std::optional<std::string> web_address(const std::string& target) override {
    const OcamlfuseMount* holder = nullptr;
    for (const OcamlfuseMount& mount : mounts_) {
      // The deepest mount holding `target`, by component count, wins, so a mount nested inside
      // another's tree is the one used.
      if (!sys::is_within(target, mount.mount_point)) continue;
      if (!holder ||
          sys::components(mount.mount_point).size() > sys::components(holder->mount_point).size()) {
        holder = &mount;
      }
    }
    if (holder == nullptr) return std::nullopt;
    if (holder->shared_database) {
      throw VantrelError(errors::S4_NOT_SYNCED,
                         std::string(kSharedDatabaseMessage) + holder->mount_point);
    }
    const std::vector<std::string> names = sys::components(target);
    // The components of `target` past those of the mount point; `is_within` above ensures the
    // target starts with them.
    std::vector<std::string> rel(names.begin() + sys::components(holder->mount_point).size(),
                                 names.end());
    // The mount point itself needs no database: it maps to its shared drive's folder when
    // `team_drive_id` is set, else to My Drive.
    if (rel.empty()) {
      if (holder->team_drive_id) return std::string(kFoldersWeb) + *holder->team_drive_id;
      return std::string(MY_DRIVE_WEB_ADDRESS);
    }
    // A leading ".Trash" switches to the trash query; ".Trash" alone is rejected because that
    // folder is not a Drive item.
    const bool trashed = rel.front() == kTrashDir;
    if (trashed) {
      rel.erase(rel.begin());
      if (rel.empty())
        throw VantrelError(errors::S1_NOT_DRIVE_URL, std::string(kTrashFolderMessage) + target);
    }
    std::string stored;
    // Names {"a","b"} give "/a/b", the stored form that `_local_path` reads back.
    for (const std::string& name : rel) stored += "/" + name;
    if (!holder->database) throw VantrelError(errors::S9_DB_ERROR, _no_database(*holder));
    std::optional<sys::SqliteRow> row;
    try {
      SqliteDb db = SqliteDb::open_read_only(*holder->database);
      row = db.query_one(trashed ? kByTrashedPathSql : kByPathSql, stored);
    } catch (const std::exception& error) {
      throw VantrelError(errors::S9_DB_ERROR, std::string(kReadFailedMessage) + error.what());
    }
    // A missing row, or a null or empty remote id, means the path is not in the cache.
    if (!row || row->size() < 2 || (*row)[0].is_null || (*row)[0].text.empty()) {
      throw VantrelError(errors::S4_NOT_SYNCED, std::string(kPathNotCachedMessage) + target);
    }
    return _address((*row)[0].text, (*row)[1].text);
  }

  // One line per mount. A shared database is reported ahead of an otherwise working database.
  std::vector<ClientReport> report() override {
    std::vector<ClientReport> lines;
    for (const OcamlfuseMount& mount : mounts_) {
      ClientReport line{
          .label = std::string(kClientName) + "（" + mount.label + "）", .ok = true, .text = {}};
      if (mount.database && mount.shared_database) {
        line.ok = false;
        line.text = std::string(kSharedDatabaseMessage) + mount.mount_point;
      } else if (mount.database) {
        line.text = "OK（マウント: " + mount.mount_point + "、キャッシュ: " + *mount.database +
                    "）。アドレスからパス: マウント先で開いたことのあるフォルダの項目だけ。"
                    "パスからアドレス: キャッシュにある項目。";
      } else {
        line.ok = false;
        line.text = _no_database(mount);
      }
      lines.push_back(std::move(line));
    }
    return lines;
  }

 private:
  static std::string _no_database(const OcamlfuseMount& mount) {
    std::string places;
    for (const std::string& place : mount.database_places) {
      // Every place tried, in order, joined with "、".
      places += (places.empty() ? "" : "、") + place;
    }
    return std::string(kNoDatabaseMessage) + mount.mount_point + "、探した場所: " + places + "）。";
  }

  std::vector<OcamlfuseMount> mounts_;
};

}  // namespace

std::vector<OcamlfuseMount> ocamlfuse_mounts(const std::vector<sys::MountEntry>& table) {
  std::vector<OcamlfuseMount> mounts;
  for (const sys::MountEntry& entry : table) {
    if (entry.fstype == OCAMLFUSE_FSTYPE) mounts.push_back(_mount(entry));
  }
  // Each pair is compared both ways, so both mounts tied to one database get marked. Paths are
  // resolved first, so a database reached through a symlink still matches. Mounts without a
  // database are never marked.
  for (OcamlfuseMount& mount : mounts) {
    for (const OcamlfuseMount& other : mounts) {
      if (&other != &mount && mount.database && other.database &&
          sys::same_path(sys::resolved_or_self(*mount.database),
                         sys::resolved_or_self(*other.database))) {
        mount.shared_database = true;
      }
    }
  }
  return mounts;
}

std::unique_ptr<LinuxClient> ocamlfuse_client(const std::vector<sys::MountEntry>& table) {
  std::vector<OcamlfuseMount> mounts = ocamlfuse_mounts(table);
  // No mounts means no client, and the caller gets nullptr.
  if (mounts.empty()) return nullptr;
  return std::make_unique<OcamlfuseClient>(std::move(mounts));
}

}  // namespace vantrel::resolve
