// What the Drive for desktop client records of where it put each account's Drive: its roots
// database beside the account folders, the Windows registry, the macOS preferences. Every
// record is read here and nowhere else, read-only; the mounts, the metadata lookup and
// `--doctor` all ask this file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::resolve {

/// What a recorded place is.
enum class PlaceKind {
  stream_root,    ///< a mount: holds the My Drive folder, the shared drives, the shortcut targets
  mirror_folder,  ///< a mirrored My Drive: the folder's contents are My Drive's own
};

/// One place a record names.
struct RecordedPlace {
  /// Absolute, in the platform's form: a `\\?\` prefix dropped, a bare drive letter made its
  /// root ("H:\").
  std::string path;
  PlaceKind kind = PlaceKind::stream_root;
  /// The account folder's name (the folder of the DriveFS folder holding that account's
  /// database); empty when the record ties the place to no account.
  std::string account;
  /// Where it was read, as the user can read it (a file, or a registry key and value).
  std::string source;
};

/// A record, or a part of one, that was not used, and why: for `--verbose` and `--doctor`.
struct SkippedRecord {
  std::string source;
  std::string reason;
  /// Linux under Windows: the drive letter of the place it names, when that letter is not
  /// mounted (the reason then says the command that mounts it); 0 otherwise.
  char unmounted_letter = 0;
};

/// Everything the records say, places in order of precedence.
struct ClientRecords {
  std::vector<RecordedPlace> places;
  std::vector<SkippedRecord> skipped;
};

/// The client's DriveFS folder on this platform: the account folders and the roots database
/// live in it. Touches no file.
std::string drivefs_dir();

/// Reads every record of this platform: the roots database first (what the running client
/// last saw), then the registry, then the macOS preferences (what the user asked for, which
/// the client applies at its next start). A missing file or key adds nothing; a record that
/// cannot be read, is malformed, or names a folder that does not exist is skipped and said in
/// `skipped`. Without `with_roots_database` the roots database is left unread (its mirror
/// folders cannot matter). Never fails (except std::bad_alloc).
ClientRecords read_client_records(bool with_roots_database = true);

/// The account folders of `drivefs_dir()` holding a metadata database.
size_t count_accounts();

// ---- Linux under Windows ---------------------------------------------------------------------
//
// Drive for desktop runs on the Windows side; Linux sees its files through the drive letters
// it mounts (`sys::windows_drive_mounts`). Asked only when this Linux runs under Windows and
// the usual places hold nothing.

/// A Windows user's profile folder on the mounted C: drive, as Linux sees it.
struct WindowsProfile {
  std::string user;     ///< the folder's name under Users
  std::string home;     ///< "<C: mount>/Users/<user>"
  std::string drivefs;  ///< its DriveFS folder; empty when it has none
};

/// The Windows users' profiles and what was passed over finding them.
struct WindowsProfiles {
  std::string users;  ///< "<C: mount>/Users"; empty when C: is not mounted
  std::vector<WindowsProfile> profiles;
  std::vector<SkippedRecord> skipped;
};

/// The profiles under `<C: mount>/Users` (not `Public`, `Default`, `Default User`, `All
/// Users`), in name order; one that cannot be read is skipped, with why. Empty unless this
/// Linux runs under Windows with C: mounted. Looked for on the first call, kept for the run.
const WindowsProfiles& windows_profiles();

/// The DriveFS folders whose account folders hold the metadata databases: `drivefs_dir()`,
/// then, only when it is no folder and this Linux runs under Windows, each Windows user's.
std::vector<std::string> drivefs_dirs();

/// What the Windows users' roots databases record, their Windows paths made Linux paths
/// (`sys::linux_path_of`); a place on a letter that is not mounted is skipped with the command
/// that mounts it. The profiles' own skipped reasons come first.
ClientRecords read_windows_records(const WindowsProfiles& profiles);

// ---- The sources, one by one (each tolerant; exposed for tests) --------------------------

/// A recorded path, in the client's (Windows) form, as a path here; no value where it cannot
/// be reached from here.
using LocalPath = std::function<std::optional<std::string>(std::string_view)>;

/// The roots database (`root_preference_sqlite.db`) at `db_path`; its paths are made local by
/// `local` (none: taken as they are).
void _read_root_preferences(const std::string& db_path, ClientRecords& out,
                            const LocalPath& local = {});

/// `windows_profiles` of the C: drive mounted at `c_drive`.
WindowsProfiles _profiles_on(const std::string& c_drive);

/// `read_windows_records` with the Windows paths made local by `local`.
ClientRecords _read_windows_records(const WindowsProfiles& profiles, const LocalPath& local);

/// Windows: `PerAccountPreferences` and `DefaultMountPoint` from the registry (below). Adds
/// only places that are folders now; one that is not is skipped here, with its path, so the
/// composer's own check finds none missing. Nothing elsewhere.
void _read_registry_preferences(ClientRecords& out);

// ---- The registry's values as text (the pure part of `_read_registry_preferences`) -------

/// One entry of `PerAccountPreferences`.
struct AccountPreference {
  std::string account;           ///< its `key`: the account folder's name
  std::string mount_point_path;  ///< as written; empty when the entry names none
};

/// The entries of a `PerAccountPreferences` JSON text
/// (`{"per_account_preferences":[{"key":…,"value":{"mount_point_path":…,…}},…]}`), in order.
/// Unknown members are ignored. A text that is no such JSON, an entry without a usable `key`
/// (a folder's name), one whose `value` or `mount_point_path` has another type, and a later
/// entry of an account already listed are skipped, each said in `skipped` under `source`.
std::vector<AccountPreference> _parse_account_preferences(std::string_view json,
                                                          std::string_view source,
                                                          std::vector<SkippedRecord>& skipped);

/// A mount point as the registry holds it, made a path in Windows form: a drive letter, with
/// or without colon and backslash, gives its root ("H:\"); an absolute path (a letter's, or
/// `\\server\share`) gives itself with `/` made `\`, a `\\?\` prefix dropped and no trailing
/// backslash. Blanks around it are ignored. No value for anything else (a relative path).
std::optional<std::string> _mount_point_path(std::string_view text);

/// Reads an environment variable: its value, or no value when it is unset.
using EnvLookup = std::function<std::optional<std::string>(std::string_view)>;

/// `DefaultMountPoint`'s text with a leading `~` (alone or before a separator) made `home`
/// and each `%NAME%` the variable's value from `env`; a `%` without a closing one stays as
/// written. No value, and `reason` set, when a variable is unset or `~` meets an empty `home`.
std::optional<std::string> _expand_mount_point(std::string_view text, std::string_view home,
                                               const EnvLookup& env, std::string& reason);

/// A registry value's text and where it was read.
struct RegistryText {
  std::string text;
  std::string source;
};

/// The places the registry's values name, not checked on disk, in order: each account's own
/// mount point (a stream root tied to that account), then `DefaultMountPoint`'s, tied to the
/// one account whose entry names none, untied when several or none do (each of them has a
/// mount point of its own, and which one took the default the values do not say). Values
/// that cannot be used are said in `out.skipped`.
void _registry_places(const std::optional<RegistryText>& per_account,
                      const std::optional<RegistryText>& default_mount, std::string_view home,
                      const EnvLookup& env, ClientRecords& out);

/// macOS: the `com.google.drivefs.settings` preferences (managed, the user's, the machine's).
/// Nothing elsewhere.
void _read_macos_preferences(ClientRecords& out);

/// One preferences file as read: where it lies, and its bytes (no value when it exists but
/// cannot be read).
struct PreferencesFile {
  std::string source;
  std::optional<std::string> bytes;
};

/// The places that `com.google.drivefs.settings` files name, the files given in order of
/// precedence (each setting is taken from the first file that holds it): each account's
/// `mount_point_path` of `PerAccountPreferences`, then `DefaultMountPoint`, as stream roots,
/// a leading `~` read as `home`. Reads no file; only the named folders' existence is tested.
void _read_macos_preferences_files(const std::vector<PreferencesFile>& files,
                                   const std::string& home, ClientRecords& out);

}  // namespace vantrel::resolve
