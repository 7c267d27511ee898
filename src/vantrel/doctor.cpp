/*
 * Runs a set of setup checks and prints them as a report: run_checks builds a list of Check lines,
 * each a label, a severity and a Japanese text, and report prints each with a mark for its
 * severity, then a summary. One mount search is shared by the WSL, Drive mount and metadata
 * database checks, and on macOS by the item-id attribute check. After those come the platform's
 * handler of vantrel: links, the browser extension's native-messaging manifests and the programs
 * the tool starts. The order of the checks matters: once another Linux Drive client is found, the
 * Linux-clients check demotes every essential line already in the list. report exits with 1 while
 * any essential line remains and 0 otherwise, and a failed write to stdout throws.
 */
#include "vantrel/doctor.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "vantrel/errors.h"
#include "vantrel/host/host.h"
#include "vantrel/json.h"
#include "vantrel/openers.h"
#include "vantrel/resolve/footprint.h"
#include "vantrel/resolve/linux_clients.h"
#include "vantrel/resolve/metadata.h"
#include "vantrel/resolve/mounts.h"
#include "vantrel/sys/clipboard.h"
#include "vantrel/sys/env.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/mount_table.h"
#include "vantrel/sys/output.h"
#include "vantrel/sys/platform.h"
#include "vantrel/sys/process.h"
#include "vantrel/sys/registry.h"
#include "vantrel/sys/sqlite_db.h"
#include "vantrel/sys/text.h"
#include "vantrel/sys/wsl.h"
#include "vantrel/sys/wsl_programs.h"
#include "vantrel/sys/xattr.h"

namespace vantrel::doctor {

namespace {

// Compile-time platform flags. When neither is set, the code takes its Linux (and other POSIX)
// branches, and WSL is told apart only at run time by sys::is_wsl.
constexpr bool kMacos = sys::kPlatform == sys::Platform::macos;
constexpr bool kWindows = sys::kPlatform == sys::Platform::windows;

/// The largest manifest, desktop entry or mimeapps file read; real ones are a few hundred bytes.
constexpr size_t kMaxSmallFile = 1 << 20;

// report picks the mark by the severity's underlying value, so the order of Severity's enumerators
// must match this array: values 0 and 1 get no mark, 2 gets ［注意］ and 3 gets ［要対応］.
constexpr std::string_view kMark[] = {"", "", "［注意］", "［要対応］"};

// The advice appended to most link-handler and browser-host problems.
constexpr std::string_view kReinstall = "vantrel をインストールし直してください";

constexpr std::string_view kStartClient =
    "Google Drive for Desktop を起動してサインインし、同期が始まってからもう一度確かめてください";

// What the missing database means where Google offers no Drive client: nothing to fix.
constexpr std::string_view kNoDatabaseHere =
    "この OS には Google Drive for Desktop がないので、使いません。これがなくても、マイドライブの "
    "URL と、Drive のショートカットの先のフォルダ（マウントの .shortcut-targets-by-id "
    "にあるもの）の URL は開けます（--web も同じです）。それ以外のアイテムの URL は開けません";

// The label of the line on the handler of vantrel: links.
constexpr std::string_view kLinkHandlerLabel = "リンク（vantrel:）を開くアプリ";

/// The largest mimeapps.list or desktop database read; larger ones are reported, not skipped.
constexpr size_t kMaxListFile = size_t{64} << 20;
// The 64 MiB it names is kMaxListFile (64 << 20 bytes), so the two must change together.
constexpr std::string_view kUnreadableList =
    "通常のファイルでないか、読む権限がないか、64 MiB を超えています";

// An empty detail gives "OK" alone, anything else gives "OK（detail）". Every passing line's text is
// built here.
std::string _ok(std::string_view detail = {}) {
  return detail.empty() ? std::string("OK") : "OK（" + std::string(detail) + "）";
}

// The texts joined with "、".
std::string _listed(const std::vector<std::string>& items) {
  std::string out;
  // A separator goes before every item but the first, so {"a","b"} gives "a、b" and an empty vector
  // gives "".
  for (const std::string& item : items) out += (out.empty() ? "" : "、") + item;
  return out;
}

// `base` joined with the names of `relative`, written with "/" between them, so that the
// platform's own separator joins them.
std::string _join_all(std::string base, std::string_view relative) {
  // Splits at each '/' and joins the pieces in turn. For "Contents/Info.plist" the first pass runs
  // from start 0 to end 8 for "Contents", the second from start 9 to npos, set to size 19, for
  // "Info.plist", and start 20 ends the loop.
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    base = sys::join(base, relative.substr(start, end - start));
    start = end + 1;
  }
  return base;
}

// "label" alone for one of a kind, "label N" for the n-th of several.
std::string _numbered(std::string_view label, size_t index, size_t count) {
  // Index 1 of 3 gives "label 2", while a single item keeps the bare label.
  return count == 1 ? std::string(label) : std::string(label) + " " + std::to_string(index + 1);
}

// The PATH search for `name`, as the line shows it: the path found, or no value.
std::optional<std::string> _on_path(std::string_view name) { return sys::find_executable(name); }

// ---- The Drive client: mounts, databases, the attribute -------------------------------------

void _check_mounts(std::vector<Check>& checks, const resolve::MountSearch& search) {
  // The records the mount search passed over are only noted as info, with their source and reason,
  // and never make the run fail.
  for (const resolve::SkippedRecord& skipped : search.skipped) {
    checks.push_back({"Drive の記録", Severity::info,
                      "使いません（" + skipped.source + ": " + skipped.reason + "）"});
  }
  const std::vector<resolve::Mount>& roots = search.mounts;
  // With no mount at all there is one essential line. It names every place searched and adds
  // advice that depends on what was searched and on the platform.
  if (roots.empty()) {
    std::string text =
        "見つかりません（探した場所: " + _listed(resolve::mount_search_places()) + "）。";
    // A search that looked at Windows' drive records gets the resolver's own message about them
    // instead of the install advice.
    if (search.windows.searched) {
      text += resolve::drive_not_mounted_message(search);
    } else {
      text += kMacos || kWindows
                  ? "Google Drive for Desktop をインストールして起動し、サインインしてください: " +
                        std::string(resolve::DRIVE_DOWNLOAD_URL)
                  : std::string("Drive を ~/Google Drive か ~/My Drive にマウントしてください");
    }
    checks.push_back({"Drive のマウント", Severity::essential, text});
    return;
  }
  // One ok line per mount, numbered only when there are several.
  for (size_t i = 0; i < roots.size(); ++i) {
    checks.push_back({_numbered("Drive のマウント", i, roots.size()), Severity::ok,
                      _ok(roots[i].path + "、" + resolve::mount_description(roots[i]))});
  }
}

constexpr std::string_view kWslLabel = "WSL";
constexpr std::string_view kReadWithoutSharedMemory =
    "Windows のドライブの上にあるので共有メモリーを使わずに読みます";
constexpr std::string_view kWslDetected =
    "Windows 上の Linux です。マウントされた Windows のドライブ: ";
constexpr std::string_view kWslNoDrive =
    "Windows 上の Linux ですが、Windows のドライブが 1 つもマウントされていません。"
    "Drive のドライブ（通常は G:）をマウントしてください: ";
constexpr std::string_view kWslDriveFsLabel = "Windows の DriveFS フォルダ";
constexpr std::string_view kWslNoDriveFs =
    "見つかりません（探した場所: {}）。Windows 側で Google Drive for Desktop "
    "をインストールしてサインインしてください";
constexpr std::string_view kWslNoCDrive = "C: がマウントされていないので探せません";
constexpr std::string_view kWslLetterLabel = "Windows のドライブ ";
constexpr std::string_view kWslLetterNotMounted =
    "Drive の記録にありますが、WSL にマウントされていません。マウントするには: ";

// Linux under Windows: the drive letters mounted and where, the Windows users' DriveFS
// folders, and each letter the client's records name that WSL has not mounted.
void _check_wsl(std::vector<Check>& checks, const resolve::MountSearch& search) {
  // macOS and Windows leave at compile time. Elsewhere the check returns at run time unless this
  // is WSL.
  if constexpr (kMacos || kWindows) return;
  if (!sys::is_wsl()) return;
  std::vector<std::string> drives;
  for (const sys::WindowsDriveMount& drive : sys::windows_drive_mounts()) {
    drives.push_back(std::string(1, drive.letter) + ": → " + drive.mount_point);
  }
  // With no Windows drive mounted, the warning's text ends with the command that mounts G:.
  if (drives.empty()) {
    checks.push_back({std::string(kWslLabel), Severity::warning,
                      std::string(kWslNoDrive) + sys::mount_command('G')});
  } else {
    checks.push_back(
        {std::string(kWslLabel), Severity::ok, std::string(kWslDetected) + _listed(drives)});
  }
  // The DriveFS line has three outcomes: the folders found, per Windows user; no users folder at
  // all, which is reported as C: not being mounted; or users but no DriveFS folder, reported with
  // the pattern that was searched.
  const resolve::WindowsProfiles& profiles = resolve::windows_profiles();
  std::vector<std::string> folders;
  for (const resolve::WindowsProfile& profile : profiles.profiles) {
    if (!profile.drivefs.empty()) folders.push_back(profile.user + ": " + profile.drivefs);
  }
  if (!folders.empty()) {
    checks.push_back({std::string(kWslDriveFsLabel), Severity::ok, _ok(_listed(folders))});
  } else if (profiles.users.empty()) {
    checks.push_back({std::string(kWslDriveFsLabel), Severity::warning, std::string(kWslNoCDrive)});
  } else {
    std::string text(kWslNoDriveFs);
    // The "{}" in kWslNoDriveFs is replaced by the users folder joined with "*", "AppData",
    // "Local", "Google" and "DriveFS", one piece at a time.
    text.replace(text.find("{}"), 2, _join_all(profiles.users, "*/AppData/Local/Google/DriveFS"));
    checks.push_back({std::string(kWslDriveFsLabel), Severity::warning, text});
  }
  // `named` collects the letters already reported, so a letter named by several skipped records
  // gets one line. A zero letter marks a record that is not about an unmounted drive.
  std::string named;
  for (const resolve::SkippedRecord& skipped : search.skipped) {
    const char letter = skipped.unmounted_letter;
    if (letter == 0 || named.find(letter) != std::string::npos) continue;
    named += letter;
    checks.push_back({std::string(kWslLetterLabel) + letter + ":", Severity::warning,
                      std::string(kWslLetterNotMounted) + sys::mount_command(letter)});
  }
}

constexpr std::string_view kLinuxClientsLabel = "Linux の他の Drive クライアント";
constexpr std::string_view kNoLinuxClients =
    "見つかりません（google-drive-ocamlfuse と GNOME の Google "
    "ドライブ（gvfs）のマウントを探しました）";
constexpr std::string_view kServedByLinuxClients =
    "。代わりに、下に挙げた Linux のクライアントのマウントを使います";

// Linux: the other clients' mounts and databases; with one of them, a missing Drive for
// desktop mount is no longer essential. That none was found is said only where Drive for
// desktop's mount is missing too.
void _check_linux_clients(std::vector<Check>& checks, bool without_drive_mount) {
  // Skipped at compile time on macOS and Windows, but it does run under WSL.
  if constexpr (kMacos || kWindows) return;
  const std::vector<std::unique_ptr<resolve::LinuxClient>> clients = resolve::linux_clients();
  // With no other client, the note is given only where the Drive for desktop mount is missing too.
  // Otherwise the line would add nothing.
  if (clients.empty()) {
    if (!without_drive_mount) return;
    checks.push_back(
        {std::string(kLinuxClientsLabel), Severity::info, std::string(kNoLinuxClients)});
    return;
  }
  // With another client present, every essential line already in the list becomes info. run_checks
  // calls this after the WSL, mount and database checks, so only their lines can be demoted, and
  // later checks keep their severity.
  for (Check& check : checks) {
    if (check.severity == Severity::essential) {
      check.severity = Severity::info;
      // The closing "。" is dropped first because kServedByLinuxClients starts with one, so
      // "…ください。" becomes "…ください。代わりに…" with a single full stop.
      if (check.text.ends_with("。"))
        check.text.resize(check.text.size() - std::string_view("。").size());
      check.text += kServedByLinuxClients;
    }
  }
  for (const std::unique_ptr<resolve::LinuxClient>& client : clients) {
    // Each client's report lines are moved in as given. A line that is not ok becomes a warning,
    // never an essential line.
    for (resolve::ClientReport& line : client->report()) {
      checks.push_back({std::move(line.label), line.ok ? Severity::ok : Severity::warning,
                        std::move(line.text)});
    }
  }
}

// What is wrong with the tables and columns of an open database, or "" when the columns the
// tool reads are all there.
std::string _schema_problem(sys::SqliteDb& db) {
  std::vector<std::string> missing;
  // Asks SQLite for each listed table's column names. A missing table yields no row, an empty row
  // or NULL, and then the whole table is reported and its columns are not checked one by one.
  for (const resolve::MetadataTable& table : resolve::METADATA_TABLES) {
    // One row: the table's column names joined with "/", NULL for a missing table.
    const std::optional<sys::SqliteRow> row =
        db.query_one("SELECT group_concat(name, '/') FROM pragma_table_info(?)", table.name);
    if (!row || row->empty() || row->front().is_null) {
      missing.push_back("表 " + std::string(table.name));
      continue;
    }
    // Wrapping the list in slashes makes the search match whole names only. For columns id and
    // title the text is "/id/title/", which holds "/title/" but not "/tit/".
    const std::string names = "/" + row->front().text + "/";
    for (std::string_view column : table.columns) {
      // Empty column entries are skipped rather than reported.
      if (column.empty()) continue;
      if (names.find("/" + std::string(column) + "/") == std::string::npos) {
        missing.push_back(std::string(table.name) + "." + std::string(column));
      }
    }
  }
  // An empty string means every needed column is present, and _check_databases tests for exactly
  // that.
  if (missing.empty()) return {};
  return "このバージョンの vantrel が読む形式ではありません（ないもの: " + _listed(missing) +
         "）。vantrel と Google Drive for Desktop を最新版に更新してください";
}

// The age of a database's last change: of the file, or of its write-ahead log when that is
// newer (the client writes there first).
std::string _age_of(const std::string& path) {
  // mtime_ns gives nanoseconds since the epoch. Without a time for the database file itself, no
  // age is given, whatever the -wal file holds.
  std::optional<std::int64_t> mtime = sys::mtime_ns(path);
  if (!mtime) return "最終更新の時刻は読めません";
  // A missing -wal file leaves the database's own time unchanged.
  if (const std::optional<std::int64_t> wal = sys::mtime_ns(path + "-wal")) {
    mtime = std::max(*mtime, *wal);
  }
  const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  // A time in the future gives a negative age, which age_text shows as "1 分以内".
  const auto age =
      std::chrono::duration_cast<std::chrono::seconds>(now - std::chrono::nanoseconds(*mtime));
  return "最終更新 " + age_text(age);
}

// One line per database; returns whether any of them can be read with the columns it needs.
bool _check_databases(std::vector<Check>& checks, const std::vector<resolve::Mount>& mounts) {
  const std::vector<std::string> dbs = resolve::find_metadata_dbs();
  // Google offers Drive for desktop, and so the databases, for macOS and Windows only.
  const bool client_here = kMacos || kWindows || sys::is_wsl();
  // Where the client can exist, a missing database, or one unreadable with none readable, is
  // essential. Elsewhere the missing case is only info and an unreadable one at most a warning.
  const Severity missing = client_here ? Severity::essential : Severity::warning;
  if (dbs.empty()) {
    if (client_here) {
      checks.push_back({"メタデータ DB", missing,
                        "見つかりません（探した場所: " + resolve::metadata_search_place() + "）。" +
                            std::string(kStartClient)});
    } else {
      checks.push_back({"メタデータ DB", Severity::info, std::string(kNoDatabaseHere)});
    }
    return false;
  }
  // Lines are kept until every database has been tried, because an unreadable one's severity
  // depends on whether any other turned out readable.
  struct Line {
    std::string label;
    std::string problem;  // "" when readable
    std::string detail;
  };
  std::vector<Line> lines;
  bool any_readable = false;
  for (const std::string& path : dbs) {
    // The label names the database's parent folder: a path "/d/acct/file" is labelled "メタデータ
    // DB（acct）".
    Line line{"メタデータ DB（" + sys::filename(sys::parent(path)) + "）", {}, {}};
    // Any SqliteError from opening, the probe query or the schema queries becomes this database's
    // problem, with advice to restart the client.
    try {
      sys::SqliteDb db = sys::SqliteDb::open_read_only(path);
      // A file that is no database fails here, at its first read.
      static_cast<void>(db.query_one("SELECT count(*) FROM sqlite_master WHERE type = ?", "table"));
      line.problem = _schema_problem(db);
    } catch (const sys::SqliteError& error) {
      line.problem =
          "読めません（" + path + ": " + error.what() +
          "）。Google Drive for Desktop を終了して起動し直してから、もう一度確かめてください";
    }
    // A readable database adds to its detail the path, its age, a note when its file is read
    // without shared memory, and the mounts tied to the same account.
    if (line.problem.empty()) {
      any_readable = true;
      line.detail = path + "、" + _age_of(path);
      if (sys::shares_no_maps(path)) line.detail += "、" + std::string(kReadWithoutSharedMemory);
      // The mounts the records tie to this account.
      const std::string account = resolve::account_of_db(path);
      // Several mounts may share one account, and each one that matches is appended.
      for (const resolve::Mount& mount : mounts) {
        if (mount.account == account) line.detail += "、このアカウントのマウント " + mount.path;
      }
    }
    lines.push_back(std::move(line));
  }
  // A database that cannot be read matters only when no other can be.
  for (Line& line : lines) {
    if (line.problem.empty()) {
      checks.push_back({line.label, Severity::ok, _ok(line.detail)});
    } else {
      // An unreadable database is only a warning when another is readable, otherwise it takes the
      // `missing` severity.
      checks.push_back({line.label, any_readable ? Severity::warning : missing, line.problem});
    }
  }
  return any_readable;
}

// macOS: the item-id attribute of each mount's My Drive folder.
void _check_attribute(std::vector<Check>& checks, const std::vector<std::string>& roots) {
  const std::string name(resolve::XATTR_ITEM_ID);
  for (size_t i = 0; i < roots.size(); ++i) {
    // The mount number appears in the label only when there are several roots, starting from 1.
    const std::string label =
        roots.size() == 1 ? std::string("アイテム ID の拡張属性")
                          : "アイテム ID の拡張属性（マウント " + std::to_string(i + 1) + "）";
    std::string folder;
    // my_drive_path throws VantrelError when the root has no My Drive folder. That root gets a
    // warning and the loop moves on to the next one.
    try {
      folder = resolve::my_drive_path(roots[i]);
    } catch (const errors::VantrelError&) {
      checks.push_back(
          {label, Severity::warning,
           "マイドライブのフォルダがありません（" + roots[i] +
               "）。Google Drive for Desktop の同期が終わってからもう一度確かめてください"});
      continue;
    }
    const sys::XattrRead read = sys::read_xattr(folder, name);
    if (read.status == sys::XattrStatus::value) {
      checks.push_back({label, Severity::ok, _ok(folder)});
      continue;
    }
    // absent means the folder lacks the attribute. Any other failure is shown with the system's
    // message for read.error.
    const std::string why = read.status == sys::XattrStatus::absent
                                ? std::string("属性がありません")
                                : std::generic_category().message(read.error);
    checks.push_back(
        {label, Severity::warning,
         folder + " の " + name + " を読めません（" + why +
             "）。Google Drive for Desktop が動いているか確かめてください。読めないと、メタデータ "
             "DB にないアイテムは探せません"});
  }
}

// ---- The vantrel: link ----------------------------------------------------------------------

// The first program word of a command line: up to the closing quote when it begins with one,
// else up to the first blank.
std::string _program_of(std::string_view command) {
  command = sys::trim(command);
  // For "\"C:\\Program Files\\x.exe\" %1" the program is the text between the quotes: end - 1
  // characters from index 1. With no closing quote, everything after the opening one is taken.
  if (command.starts_with('"')) {
    const size_t end = command.find('"', 1);
    return std::string(command.substr(1, end == std::string_view::npos ? end : end - 1));
  }
  // Without a quote, the program runs up to the first space or tab, or is the whole text when
  // there is none. An empty command gives "".
  return std::string(command.substr(0, command.find_first_of(" \t")));
}

// Whether a program named in a command line is there: a path names a file, a bare name is
// looked for on PATH.
bool _program_exists(const std::string& program) {
  // A name holding a separator ('/', and on Windows '\\' as well) is taken as a path and must be a
  // regular file. A bare name is looked for on PATH.
  if (program.find_first_of(kWindows ? "/\\" : "/") != std::string::npos) {
    return sys::is_regular_file(program);
  }
  return _on_path(program).has_value();
}

// The value of `key` in group `group` of an INI-style file (desktop entries, mimeapps.list,
// mimeinfo.cache); no value when there is none.
std::optional<std::string> _ini_value(std::string_view text, std::string_view group,
                                      std::string_view key) {
  bool in_group = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = sys::trim(text.substr(start, end - start));
    start = end + 1;
    // Every header switches the group, so a group that appears twice is read in both places. A
    // header with spaces inside its brackets matches no group.
    if (line.starts_with('[')) {
      in_group = line == "[" + std::string(group) + "]";
      continue;
    }
    // Lines outside the group, or without '=', are skipped. The first line whose trimmed key
    // equals `key` wins, and its trimmed value is returned, which may be empty.
    const size_t eq = line.find('=');
    if (!in_group || eq == std::string_view::npos) continue;
    if (sys::trim(line.substr(0, eq)) == key) return std::string(sys::trim(line.substr(eq + 1)));
  }
  return std::nullopt;
}

// The non-empty parts of `text` between the separators `separator`.
std::vector<std::string> _split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Runs of separators and a trailing separator give no empty parts: "a;;b;" gives {"a","b"}.
  while (start < text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The absolute folders of a colon-separated XDG variable, or of its default.
std::vector<std::string> _xdg_dirs(std::string_view variable, std::string_view fallback) {
  // An unset or empty variable takes the default. Relative entries are dropped, so
  // "/usr/share:share" yields only "/usr/share".
  std::string value = sys::get_env(variable).value_or("");
  if (value.empty()) value = fallback;
  std::vector<std::string> dirs;
  for (std::string& dir : _split(value, ':')) {
    if (dir.starts_with('/')) dirs.push_back(std::move(dir));
  }
  return dirs;
}

// One XDG base folder: the variable when it holds an absolute path, else `home_relative`.
std::string _xdg_home(std::string_view variable, std::string_view home_relative) {
  const std::string value = sys::get_env(variable).value_or("");
  // A relative or empty value is ignored in favour of the path under the home folder.
  return value.starts_with('/') ? value : resolve::home_path(home_relative);
}

// Linux: the handler of x-scheme-handler/vantrel as the desktop picks it, read from the files
// (xdg-mime would start a program): the defaults of the mimeapps.list files, then, folder by
// folder, their added associations and the desktop database (mimeinfo.cache).
Check _linux_link_handler() {
  constexpr std::string_view kLabel = kLinkHandlerLabel;
  constexpr std::string_view kType = "x-scheme-handler/vantrel";
  // The user's applications folder comes first, then each system one in XDG_DATA_DIRS order. This
  // is also the order in which desktop entries are looked up.
  std::vector<std::string> application_dirs{
      sys::join(_xdg_home("XDG_DATA_HOME", ".local/share"), "applications")};
  for (const std::string& dir : _xdg_dirs("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) {
    application_dirs.push_back(sys::join(dir, "applications"));
  }
  // "gnome-mimeapps.list" (of each desktop in XDG_CURRENT_DESKTOP) before "mimeapps.list".
  std::vector<std::string> list_names;
  // XDG_CURRENT_DESKTOP "GNOME:Unity" gives "gnome-mimeapps.list" and "unity-mimeapps.list", and
  // the plain "mimeapps.list" follows.
  for (const std::string& desktop : _split(sys::get_env("XDG_CURRENT_DESKTOP").value_or(""), ':')) {
    list_names.push_back(sys::ascii_lower(desktop) + "-mimeapps.list");
  }
  list_names.push_back("mimeapps.list");
  std::vector<std::string> config_dirs{_xdg_home("XDG_CONFIG_HOME", ".config")};
  for (const std::string& dir : _xdg_dirs("XDG_CONFIG_DIRS", "/etc/xdg"))
    config_dirs.push_back(dir);
  // The list files in precedence order: every name in each config folder, the user's folder first,
  // then every name in each applications folder.
  std::vector<std::string> list_files;
  for (const std::string& dir : config_dirs) {
    for (const std::string& name : list_names) list_files.push_back(sys::join(dir, name));
  }
  for (const std::string& dir : application_dirs) {
    for (const std::string& name : list_names) list_files.push_back(sys::join(dir, name));
  }

  // The path of the desktop entry in the first applications folder that holds the id as a regular
  // file.
  const auto find_entry = [&](const std::string& id) -> std::optional<std::string> {
    for (const std::string& dir : application_dirs) {
      std::string path = sys::join(dir, id);
      if (sys::is_regular_file(path)) return path;
    }
    return std::nullopt;
  };

  // The first candidate whose desktop entry is installed; the first named one when none is.
  std::optional<std::string> named;
  std::optional<std::pair<std::string, std::string>> chosen;  // id, entry file
  // Once a handler is chosen, `consider` does nothing, so the first source that names an installed
  // entry wins. `named` keeps the first id seen at all, and it is used only to say which entry is
  // missing.
  const auto consider = [&](const std::optional<std::string>& value) {
    if (chosen || !value) return;
    // "a.desktop;b.desktop;": the desktop entries, in order.
    for (const std::string& id : _split(*value, ';')) {
      if (!named) named = id;
      if (std::optional<std::string> entry = find_entry(id)) {
        chosen = {id, *entry};
        return;
      }
    }
  };
  // A file there that cannot be read may hold the choice: the first such one before a handler
  // is chosen is reported rather than read as empty.
  std::optional<std::string> unreadable;
  // An unreadable file reads as "". One that exists but cannot be read is remembered only while no
  // handler is chosen and no such file has been recorded yet, since a later one cannot change the
  // outcome.
  const auto read_list = [&](const std::string& path) {
    std::optional<std::string> text = sys::read_small_file(path, kMaxListFile);
    if (!text && !chosen && !unreadable && sys::exists(path)) unreadable = path;
    return text.value_or("");
  };
  // Each list's text is kept so that the Added Associations pass below reuses it without reading
  // the file again.
  std::vector<std::string> texts(list_files.size());
  // First pass: Default Applications in every list file, in precedence order.
  for (size_t i = 0; i < list_files.size(); ++i) {
    texts[i] = read_list(list_files[i]);
    consider(_ini_value(texts[i], "Default Applications", kType));
  }
  // Second pass, folder by folder: the Added Associations of the lists that sit in that
  // applications folder, then the folder's mimeinfo.cache.
  for (const std::string& dir : application_dirs) {
    for (size_t i = 0; i < list_files.size(); ++i) {
      if (sys::parent(list_files[i]) == dir)
        consider(_ini_value(texts[i], "Added Associations", kType));
    }
    consider(_ini_value(read_list(sys::join(dir, "mimeinfo.cache")), "MIME Cache", kType));
  }

  // An unreadable file met before the choice outweighs any handler found after it, since it could
  // have named a different one.
  if (unreadable) {
    return {std::string(kLabel), Severity::warning,
            *unreadable + " を読めません（" + std::string(kUnreadableList) +
                "）。このファイルの設定で開くアプリが決まるため、確かめられません。読める"
                "ファイルに直してください"};
  }

  if (!chosen && !named) {
    return {std::string(kLabel), Severity::warning,
            "登録されていません（" + std::string(kType) +
                " を扱うアプリがありません。探した場所: mimeapps.list と、" +
                _listed(application_dirs) + " の mimeinfo.cache）。" + std::string(kReinstall) +
                "（~/.local にインストールしたときは update-desktop-database "
                "~/.local/share/applications も実行してください）"};
  }
  // An id was named but no applications folder holds its desktop entry.
  if (!chosen) {
    return {std::string(kLabel), Severity::warning,
            *named + " が登録されていますが、そのファイルがありません（探した場所: " +
                _listed(application_dirs) + "）。" + std::string(kReinstall)};
  }
  const auto& [id, entry] = *chosen;
  // The chosen entry's Exec line gives the program. An entry that cannot be read, or has no Exec,
  // yields an empty program.
  const std::string text = sys::read_small_file(entry, kMaxSmallFile).value_or("");
  const std::string program = _program_of(_ini_value(text, "Desktop Entry", "Exec").value_or(""));
  if (program.empty() || !_program_exists(program)) {
    return {std::string(kLabel), Severity::warning,
            id + "（" + entry + "）の起動するプログラム " +
                (program.empty() ? "（Exec がありません）" : program) + " が見つかりません。" +
                std::string(kReinstall)};
  }
  // Only the program's file name is compared, so any program whose name starts with "vantrel"
  // counts as this tool's.
  if (!sys::filename(program).starts_with("vantrel")) {
    return {std::string(kLabel), Severity::warning,
            "別のアプリ " + id + "（" + entry +
                "）が登録されています。vantrel: リンクで vantrel を使うには、xdg-mime default "
                "vantrel.desktop " +
                std::string(kType) + " を実行してください"};
  }
  return {std::string(kLabel), Severity::ok, _ok(id + ": " + entry + " → " + program)};
}

// Windows: the command registered for the scheme, and its program.
Check _windows_link_handler() {
  constexpr std::string_view kLabel = kLinkHandlerLabel;
  constexpr std::string_view kKey = "Software\\Classes\\vantrel\\shell\\open\\command";
  struct Hive {
    sys::RegistryRoot root;
    std::string_view name;
  };
  constexpr Hive kHives[] = {{sys::RegistryRoot::current_user, "HKCU"},
                             {sys::RegistryRoot::local_machine, "HKLM"}};
  // HKCU is read before HKLM, and the first hive holding the key decides: a broken command under
  // HKCU is reported without looking at HKLM.
  for (const Hive& hive : kHives) {
    const std::optional<std::string> command = sys::read_registry_text(hive.root, kKey);
    if (!command) continue;
    const std::string where = std::string(hive.name) + "\\" + std::string(kKey);
    const std::string program = _program_of(*command);
    if (program.empty() || !_program_exists(program)) {
      return {std::string(kLabel), Severity::warning,
              "登録されたプログラムがありません（" + where + ": " + *command + "）。" +
                  std::string(kReinstall)};
    }
    return {std::string(kLabel), Severity::ok, _ok(where + ": " + *command)};
  }
  return {std::string(kLabel), Severity::warning,
          "登録されていません（HKCU と HKLM の " + std::string(kKey) +
              " がありません）。インストーラ（MSI）か install.ps1 でインストールし直してください"};
}

// macOS: the applet the installer builds in ~/Applications.
Check _macos_link_handler() {
  constexpr std::string_view kLabel = kLinkHandlerLabel;
  const std::string app = resolve::home_path("Applications/Vantrel.app");
  const std::string plist = _join_all(app, "Contents/Info.plist");
  // The applet folder must exist before its Info.plist is looked at.
  if (!sys::is_dir(app)) {
    return {std::string(kLabel), Severity::warning,
            "Vantrel.app がありません（" + app +
                "）。パッケージの install.sh でインストールし直してください"};
  }
  // A plain text search, not a plist parse: the file must mention CFBundleURLSchemes and hold the
  // element <string>vantrel</string> somewhere. An unreadable file reads as "" and fails.
  const std::string text = sys::read_small_file(plist, kMaxSmallFile).value_or("");
  if (text.find("CFBundleURLSchemes") == std::string::npos ||
      text.find("<string>vantrel</string>") == std::string::npos) {
    return {std::string(kLabel), Severity::warning,
            "Vantrel.app が vantrel: リンクを受け付ける設定になっていません（" + plist +
                "）。パッケージの install.sh でインストールし直してください"};
  }
  return {std::string(kLabel), Severity::ok, _ok(app)};
}

// ---- The browser extension's host -----------------------------------------------------------

struct Browser {
  // Shown in the check's label and in the closing list of browsers that were not checked.
  std::string name;
  std::string config;                       // its folder of settings: there when installed
  bool firefox = false;                     // allowed_extensions instead of allowed_origins
  std::vector<std::string> manifest_files;  // POSIX: where it reads the manifest, in order
  std::string registry_key;                 // Windows: the key naming the manifest
};

std::vector<Browser> _browsers() {
  // The manifest's file name, the host name plus ".json", used by the macOS and Linux paths.
  const std::string file = std::string(host::HOST_NAME) + ".json";
  if constexpr (kWindows) {
    // Empty environment values fall back to the usual folders under the home folder.
    std::string local = sys::get_env("LOCALAPPDATA").value_or("");
    if (local.empty()) local = resolve::home_path("AppData/Local");
    std::string roaming = sys::get_env("APPDATA").value_or("");
    if (roaming.empty()) roaming = _join_all(resolve::_home(), "AppData/Roaming");
    const auto key = [](std::string_view vendor) {
      return "Software\\" + std::string(vendor) + "\\NativeMessagingHosts\\" +
             std::string(host::HOST_NAME);
    };
    // Brave reads Chrome's key.
    return {
        {"Chrome", _join_all(local, "Google/Chrome/User Data"), false, {}, key("Google\\Chrome")},
        {"Chromium", _join_all(local, "Chromium/User Data"), false, {}, key("Chromium")},
        {"Edge", _join_all(local, "Microsoft/Edge/User Data"), false, {}, key("Microsoft\\Edge")},
        {"Brave",
         _join_all(local, "BraveSoftware/Brave-Browser/User Data"),
         false,
         {},
         key("Google\\Chrome")},
        {"Firefox", _join_all(roaming, "Mozilla/Firefox"), true, {}, key("Mozilla")},
    };
  } else if constexpr (kMacos) {
    const std::string support = resolve::home_path("Library/Application Support");
    // `in` gives the single manifest path under the named Application Support folder. Firefox
    // reads its manifest from "Mozilla" while its settings live in "Firefox".
    const auto in = [&](std::string_view folder) {
      return std::vector<std::string>{
          _join_all(_join_all(support, folder), "NativeMessagingHosts/" + file)};
    };
    return {
        {"Chrome", _join_all(support, "Google/Chrome"), false, in("Google/Chrome"), {}},
        {"Chromium", _join_all(support, "Chromium"), false, in("Chromium"), {}},
        {"Edge", _join_all(support, "Microsoft Edge"), false, in("Microsoft Edge"), {}},
        {"Brave",
         _join_all(support, "BraveSoftware/Brave-Browser"),
         false,
         in("BraveSoftware/Brave-Browser"),
         {}},
        {"Firefox", _join_all(support, "Firefox"), true, in("Mozilla"), {}},
    };
  } else {
    const std::string config = _xdg_home("XDG_CONFIG_HOME", ".config");
    // Each Chromium-based browser on Linux reads the manifest in its own user folder first, then
    // the system-wide folder.
    const auto chromium = [&](std::string name, std::string_view folder, std::string_view system) {
      const std::string own = _join_all(config, folder);
      return Browser{
          std::move(name),
          own,
          false,
          {_join_all(own, "NativeMessagingHosts/" + file), _join_all(std::string(system), file)},
          {}};
    };
    // Firefox is looked for in ~/.mozilla, then in /usr/lib and /usr/lib64.
    return {
        chromium("Chrome", "google-chrome", "/etc/opt/chrome/native-messaging-hosts"),
        chromium("Chromium", "chromium", "/etc/chromium/native-messaging-hosts"),
        chromium("Edge", "microsoft-edge", "/etc/opt/edge/native-messaging-hosts"),
        chromium("Brave", "BraveSoftware/Brave-Browser", "/etc/brave/native-messaging-hosts"),
        {"Firefox",
         resolve::home_path(".mozilla"),
         true,
         {resolve::home_path(".mozilla/native-messaging-hosts/" + file),
          _join_all("/usr/lib/mozilla/native-messaging-hosts", file),
          _join_all("/usr/lib64/mozilla/native-messaging-hosts", file)},
         {}},
    };
  }
}

bool _is_absolute(std::string_view path) {
  if constexpr (kWindows) {
    // Only a drive letter, a colon and a separator count: "C:\\x" and "C:/x" are absolute, while
    // "C:x" and "\\\\server\\share" are not.
    return path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  }
  return path.starts_with('/');
}

// What is wrong with the manifest at `path` for `browser`, or the host it names when nothing is.
std::pair<std::string, std::string> _manifest_problem(const Browser& browser,
                                                      const std::string& path) {
  // Exactly one half of the result is filled: a problem text with an empty program, or an empty
  // problem with the host program. The checks run in order and the first failure is returned.
  const std::optional<std::string> text = sys::read_small_file(path, kMaxSmallFile);
  if (!text) return {"マニフェストを読めません（" + path + "）。" + std::string(kReinstall), {}};
  const std::optional<json::JsonValue> json = json::parse_json(*text);
  if (!json || json->kind != json::JsonValue::Kind::object) {
    return {
        "マニフェストが JSON として正しくありません（" + path + "）。" + std::string(kReinstall),
        {}};
  }
  const auto member = [&](std::string_view name) -> const json::JsonValue* {
    const auto it = json->members.find(std::string(name));
    return it == json->members.end() ? nullptr : &it->second;
  };
  const json::JsonValue* name = member("name");
  if (!name || name->kind != json::JsonValue::Kind::string || name->text != host::HOST_NAME) {
    return {"マニフェストの name が " + std::string(host::HOST_NAME) + " ではありません（" + path +
                "）。" + std::string(kReinstall),
            {}};
  }
  const json::JsonValue* host_path = member("path");
  if (!host_path || host_path->kind != json::JsonValue::Kind::string || host_path->text.empty()) {
    return {"マニフェストに path がありません（" + path + "）。" + std::string(kReinstall), {}};
  }
  // Windows reads a relative path beside the manifest; the others want an absolute one.
  std::string program = host_path->text;
  // A relative path is an error off Windows. On Windows it is joined to the manifest's folder, so
  // "host.exe" beside "C:\\x\\m.json" becomes that folder's host.exe.
  if (!_is_absolute(program)) {
    if (!kWindows) {
      return {"マニフェストの path が絶対パスではありません（" + program + ": " + path + "）。" +
                  std::string(kReinstall),
              {}};
    }
    program = sys::join(sys::parent(path), program);
  }
  if (!sys::is_regular_file(program)) {
    return {"マニフェストの指すホスト " + program + " がありません（" + path + "）。" +
                std::string(kReinstall),
            {}};
  }
  // Firefox lists extension ids under allowed_extensions and Chromium browsers list origins under
  // allowed_origins. The expected value must appear as a string item of that array.
  const std::string_view list = browser.firefox ? "allowed_extensions" : "allowed_origins";
  const std::string_view wanted =
      browser.firefox ? host::FIREFOX_EXTENSION_ID : host::CHROMIUM_EXTENSION_ORIGIN;
  const json::JsonValue* allowed = member(list);
  const bool allows =
      allowed && allowed->kind == json::JsonValue::Kind::array &&
      std::any_of(allowed->items.begin(), allowed->items.end(), [&](const json::JsonValue& item) {
        return item.kind == json::JsonValue::Kind::string && item.text == wanted;
      });
  if (!allows) {
    return {"マニフェストが拡張機能を許可していません（" + std::string(list) + " に " +
                std::string(wanted) + " がありません: " + path + "）。" + std::string(kReinstall),
            {}};
  }
  return {{}, program};
}

void _check_browsers(std::vector<Check>& checks) {
  std::vector<std::string> skipped;
  for (const Browser& browser : _browsers()) {
    // A browser whose settings folder is absent is treated as not installed. It is only named in
    // one info line at the end.
    if (!sys::is_dir(browser.config)) {
      skipped.push_back(browser.name);
      continue;
    }
    const std::string label = "拡張機能のホスト（" + browser.name + "）";
    std::optional<std::string> manifest;
    std::string looked;
    if constexpr (kWindows) {
      // The registry value holds the manifest's path; HKCU is read first, then HKLM.
      manifest = sys::read_registry_text(sys::RegistryRoot::current_user, browser.registry_key);
      if (!manifest) {
        manifest = sys::read_registry_text(sys::RegistryRoot::local_machine, browser.registry_key);
      }
      looked = "HKCU と HKLM の " + browser.registry_key;
    } else {
      // The first manifest file that exists is the one checked, even when a later one would pass.
      for (const std::string& file : browser.manifest_files) {
        if (sys::exists(file)) {
          manifest = file;
          break;
        }
      }
      looked = _listed(browser.manifest_files);
    }
    if (!manifest) {
      checks.push_back({label, Severity::warning,
                        "マニフェストがありません（探した場所: " + looked +
                            "）。拡張機能を使うには、" + std::string(kReinstall)});
      continue;
    }
    const auto [problem, program] = _manifest_problem(browser, *manifest);
    if (problem.empty()) {
      checks.push_back({label, Severity::ok, _ok(*manifest + " → " + program)});
    } else {
      checks.push_back({label, Severity::warning, problem});
    }
  }
  if (!skipped.empty()) {
    checks.push_back({"拡張機能のホスト", Severity::info,
                      "インストールされていないので確かめていないブラウザ: " + _listed(skipped)});
  }
}

// ---- Programs -------------------------------------------------------------------------------

// Linux and the like: the clipboard program of the session, as --copy and --paste choose it.
void _check_clipboard(std::vector<Check>& checks) {
  const std::string label = "クリップボード";
  // clipboard_way names the chosen program, whether it can read for --paste, and any failure. A
  // program that only writes is still ok, with advice on getting --paste.
  const sys::ClipboardWay way = sys::clipboard_way();
  if (!way.failure && !way.reads) {
    checks.push_back({label, Severity::ok,
                      _ok(way.program + "。Windows のクリップボードに書き込みます。--paste には、"
                                        "Wayland では wl-clipboard を、X では xclip か xsel "
                                        "をインストールしてください")});
    return;
  }
  if (!way.failure) {
    // Under Wayland without wl-copy, X's programs reach the clipboard through XWayland.
    const bool through_x = !sys::get_env("WAYLAND_DISPLAY").value_or("").empty() &&
                           sys::filename(way.program) != "wl-copy";
    checks.push_back(
        {label, Severity::ok,
         _ok(way.program + (through_x ? "。wl-copy がないので XWayland を通します" : ""))});
    return;
  }
  // A failure with no detail means there is no graphical session, which is noted as ok.
  if (way.failure->detail.empty()) {
    checks.push_back({label, Severity::ok,
                      "画面のセッションがないので確かめていません（--copy と --paste "
                      "は画面のあるセッションで使えます）"});
    return;
  }
  // The detail names the programs looked for, separated by ", ". Each separator becomes "、", and
  // more than one name switches the wording, so "xclip, xsel" gives "xclip、xsel のどれも".
  std::string looked = way.failure->detail;
  const bool several = looked.find(", ") != std::string::npos;
  for (size_t at = looked.find(", "); at != std::string::npos; at = looked.find(", ", at)) {
    looked.replace(at, 2, "、");
  }
  checks.push_back({label, Severity::warning,
                    looked + (several ? " のどれも" : " が") +
                        " PATH にありません。--copy と --paste を使うには、" +
                        "Wayland では wl-clipboard を、X では xclip か xsel "
                        "をインストールしてください"});
}

void _check_programs(std::vector<Check>& checks) {
  // A program found on PATH gives an ok line with its path. A missing one gets the given severity
  // and advice.
  const auto program_line = [&](std::string label, std::string_view name, Severity severity,
                                std::string_view advice) {
    if (const std::optional<std::string> found = _on_path(name)) {
      checks.push_back({std::move(label), Severity::ok, _ok(*found)});
    } else {
      checks.push_back({std::move(label), severity,
                        std::string(name) + " が PATH にありません。" + std::string(advice)});
    }
  };
  if constexpr (kMacos) {
    program_line("フォルダを開くプログラム（open）", "open", Severity::essential,
                 "PATH に /usr/bin を入れてください");
    program_line("osascript", "osascript", Severity::warning,
                 "通知、ターミナルを開くこと、ブラウザのタブの取得が使えません。PATH に /usr/bin "
                 "を入れてください");
    program_line("クリップボード（pbcopy）", "pbcopy", Severity::warning,
                 "--copy と --paste が使えません。PATH に /usr/bin を入れてください");
    // iTerm is named when its app exists at its system location, otherwise the built-in Terminal.
    const bool iterm = sys::exists(sys::system_location(openers::ITERM_APP));
    checks.push_back({"ターミナル", Severity::ok,
                      _ok(std::string(iterm ? "iTerm" : "ターミナル") +
                          "。オートメーションの許可は、初めて開くときに macOS が尋ねます")});
  } else if constexpr (kWindows) {
    program_line("フォルダを開くプログラム（explorer）", "explorer", Severity::essential,
                 "PATH に Windows のフォルダを入れてください");
    // Windows Terminal is preferred and cmd is the fallback. Having neither is only a warning.
    if (const std::optional<std::string> wt = _on_path("wt")) {
      checks.push_back({"ターミナル", Severity::ok, _ok("Windows Terminal: " + *wt)});
    } else if (const std::optional<std::string> cmd = _on_path("cmd")) {
      checks.push_back(
          {"ターミナル", Severity::ok,
           _ok("cmd: " + *cmd + "。Windows Terminal（wt）を入れると、そちらで開きます")});
    } else {
      checks.push_back({"ターミナル", Severity::warning,
                        "wt も cmd も PATH にありません。--open terminal は使えません"});
    }
  } else {
    // Linux under Windows: the folders on Windows' drives open in Explorer, the others through
    // xdg-open, which is then no longer essential.
    if (const std::optional<std::string> explorer =
            sys::find_windows_program("explorer.exe", "Windows")) {
      checks.push_back({"フォルダを開くプログラム（explorer.exe）", Severity::ok,
                        _ok(*explorer + "。Windows のドライブにあるフォルダを開きます")});
      program_line("フォルダを開くプログラム（xdg-open）", "xdg-open", Severity::warning,
                   "Windows のドライブの外（Linux の中）のフォルダは開けません。xdg-utils "
                   "をインストールしてください");
    } else {
      program_line("フォルダを開くプログラム（xdg-open）", "xdg-open", Severity::essential,
                   "xdg-utils をインストールしてください");
    }
    std::vector<std::string> names;
    std::optional<std::string> emulator;
    // Every emulator name is collected for the message, but PATH is searched only until one is
    // found, so the first in TERMINAL_EMULATORS order wins.
    for (std::string_view name : openers::TERMINAL_EMULATORS) {
      names.emplace_back(name);
      if (!emulator) emulator = _on_path(name);
    }
    if (emulator) {
      checks.push_back({"ターミナル", Severity::ok, _ok(*emulator)});
    } else {
      checks.push_back({"ターミナル", Severity::warning,
                        "端末エミュレータが見つかりません（" + _listed(names) +
                            "）。--open terminal を使うには、いずれかをインストールしてください"});
    }
    // The clipboard is checked here only, since macOS is covered by pbcopy above.
    _check_clipboard(checks);
    program_line(
        "通知（notify-send）", "notify-send", Severity::warning,
        "vantrel: リンクの失敗も、ファイルマネージャーの項目（Google ドライブのリンクをコピー、"
        "ブラウザで開く）の結果（コピーの完了や失敗）も表示されません。libnotify-bin "
        "をインストールしてください");
  }
}

std::string _platform_name() {
  if constexpr (kMacos) return "macOS";
  if constexpr (kWindows) return "Windows";
  return "Linux など";
}

}  // namespace

std::string age_text(std::chrono::seconds age) {
  // Negative ages count as 0, and every unit is rounded down: 150 s gives "2 分前", and hours run up
  // to 47. From 48 hours (172800 s) days are used, so 50 hours gives "2 日前".
  const long long seconds = std::max<long long>(age.count(), 0);
  if (seconds < 60) return "1 分以内";
  if (seconds < 3600) return std::to_string(seconds / 60) + " 分前";
  if (seconds < 48 * 3600) return std::to_string(seconds / 3600) + " 時間前";
  return std::to_string(seconds / 86400) + " 日前";
}

std::vector<Check> run_checks() {
  std::vector<Check> checks;
  // A single mount search, with every record kept, feeds the WSL, mount, database and attribute
  // checks.
  const resolve::MountSearch search = resolve::search_mounts(/*every_record=*/true);
  _check_wsl(checks, search);
  _check_mounts(checks, search);
  _check_databases(checks, search.mounts);
  // Must come after the WSL, mount and database checks, because it demotes the essential lines
  // they added when another Linux client is present.
  _check_linux_clients(checks, search.mounts.empty());
  // The attribute is read on macOS only, for each mount's stream root.
  if constexpr (kMacos) _check_attribute(checks, resolve::stream_root_paths(search.mounts));
  if constexpr (kMacos) {
    checks.push_back(_macos_link_handler());
  } else if constexpr (kWindows) {
    checks.push_back(_windows_link_handler());
  } else {
    checks.push_back(_linux_link_handler());
  }
  _check_browsers(checks);
  _check_programs(checks);
  return checks;
}

namespace {

// A report line that cannot be written ends the report as a failure of the run.
void _emit(std::string_view line) {
  // A failed write throws, which ends the report before its summary line.
  if (const std::optional<sys::WriteError> error = sys::write_line_stdout(line)) {
    throw std::runtime_error(std::string(errors::STDOUT_WRITE_FAILED) + error->reason);
  }
}

}  // namespace

int report() {
  // VANTREL_VERSION is a string literal joined to the header text at compile time.
  _emit("vantrel " VANTREL_VERSION " の設定の診断（" + _platform_name() + "）");
  size_t essential = 0;
  size_t warnings = 0;
  for (const Check& check : run_checks()) {
    if (check.severity == Severity::essential) ++essential;
    if (check.severity == Severity::warning) ++warnings;
    // Every line is "label: " plus the severity's mark, empty for the first two values, plus its
    // text.
    _emit(check.label + ": " + std::string(kMark[static_cast<size_t>(check.severity)]) +
          check.text);
  }
  // Any essential line makes the exit status 1. Warnings alone keep it 0.
  if (essential > 0) {
    _emit("結果: 要対応 " + std::to_string(essential) + " 件、注意 " + std::to_string(warnings) +
          " 件。［要対応］を直すまで vantrel は使えません。");
    return 1;
  }
  if (warnings > 0) {
    _emit("結果: 注意 " + std::to_string(warnings) +
          " 件。vantrel は使えますが、［注意］の機能は動きません。");
  } else {
    _emit("結果: 問題は見つかりませんでした。");
  }
  return 0;
}

}  // namespace vantrel::doctor
