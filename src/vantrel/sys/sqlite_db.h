// A small read-only handle on an SQLite database: open, single-row queries with one bound
// parameter, close. Knows nothing of Drive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vantrel::sys {

/// A failure reported by SQLite (cannot open, not a database, missing table, locked past the
/// wait, ...). Its what() is the library's own message.
class SqliteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// One column of a fetched row: null, or its integer value and its text (bytes as stored,
/// embedded NUL characters included).
struct SqliteValue {
  bool is_null = true;
  std::int64_t integer = 0;
  std::string text;
};

using SqliteRow = std::vector<SqliteValue>;

/// The URI that opens `path` read-only and never creates it: "file:" + the path with "%", "?"
/// and "#" escaped + "?mode=ro". A database in WAL mode whose "-wal" or "-shm" file is missing
/// gets "&immutable=1" as well, so that reading it creates neither file; read
/// `without_shared_memory`, only a missing "-wal" does (the "-shm" is never opened then).
std::string sqlite_read_only_uri(std::string_view path, bool without_shared_memory = false);

/// A read-only connection, closed when the handle goes away (on every way out of a scope).
/// Waits up to 5 seconds on a lock held by another process before a statement fails. Never
/// waits on a FIFO in the place of the database or of one of its side files (-wal, -shm,
/// -journal): that file cannot be opened, and SQLite says so.
class SqliteDb {
 public:
  /// Opens the database at `path` through `sqlite_read_only_uri`, without shared memory where
  /// the file system cannot share its maps (`shares_no_maps`). Throws SqliteError.
  static SqliteDb open_read_only(std::string_view path);
  /// The same, saying whether to read without shared memory: then the WAL's committed frames
  /// are read into this process's memory, no file is written, created or deleted (the
  /// "-shm" is not even opened) and no lock is taken that another process could meet
  /// (POSIX; elsewhere the usual open).
  static SqliteDb open_read_only(std::string_view path, bool without_shared_memory);

  SqliteDb(SqliteDb&& other) noexcept;
  SqliteDb& operator=(SqliteDb&& other) noexcept;
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;
  ~SqliteDb();

  /// Runs `sql` with its one parameter bound and fetches the first row; no value when there
  /// is none. The statement is reset afterwards, so no read lock outlives the call. Throws
  /// SqliteError.
  std::optional<SqliteRow> query_one(std::string_view sql, std::int64_t param);
  std::optional<SqliteRow> query_one(std::string_view sql, std::string_view param);

  /// Makes `fn` callable in this connection's statements as the one-argument SQL function
  /// `name`: it maps a text to a text and always gives the same result for the same text; a
  /// null argument gives null. Throws SqliteError.
  void add_text_function(std::string_view name, std::string (*fn)(std::string_view));
  /// Makes `test` callable in this connection's statements as the one-argument SQL function
  /// `name`: 1 when it holds for the argument's text (bytes as stored, read in place), 0 when
  /// not; a null argument gives null. The handle keeps `test` until it closes; naming `name`
  /// again replaces the test. Throws SqliteError.
  void add_predicate(std::string_view name, std::function<bool(std::string_view)> test);
  /// Closes the connection now; the handle can no longer be queried. Never fails.
  void close() noexcept;

 private:
  explicit SqliteDb(sqlite3* db) : db_(db) {}
  sqlite3_stmt* _prepared(std::string_view sql);
  std::optional<SqliteRow> _fetch(sqlite3_stmt* stmt);
  [[noreturn]] void _fail() const;

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  std::unordered_map<std::string, std::unique_ptr<std::function<bool(std::string_view)>>>
      predicates_;
};

/// Makes every file SQLite opens from now on be opened without waiting and kept only when it
/// is a regular file or a folder (POSIX; nothing to do on Windows). Called by
/// `SqliteDb::open_read_only`; idempotent.
void _guard_sqlite_opens();

/// The name of the registered VFS that reads without shared memory and takes no lock; null
/// where there is none (Windows). Registers it the first time; never the default VFS.
const char* _no_shared_memory_vfs();

/// The first `size` bytes of the regular file at `path` (fewer when it is shorter); no value
/// when it is no regular file or cannot be read. Never waits on a FIFO.
std::optional<std::string> _read_file_head(std::string_view path, size_t size);

}  // namespace vantrel::sys
