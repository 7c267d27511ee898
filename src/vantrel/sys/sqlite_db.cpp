#include "vantrel/sys/sqlite_db.h"

#include <sqlite3.h>

#include <new>

#include "vantrel/sys/fs.h"
#include "vantrel/sys/mount_table.h"

namespace vantrel::sys {

namespace {

constexpr int kBusyWaitMs = 5000;

// Bytes 18 and 19 of the header (file format write and read versions) are 2 in WAL mode.
bool _is_wal_database(std::string_view path) {
  const std::optional<std::string> header = _read_file_head(path, 20);
  return header && header->size() == 20 && (*header)[18] == 2 && (*header)[19] == 2;
}

}  // namespace

std::string sqlite_read_only_uri(std::string_view path, bool without_shared_memory) {
  std::string uri = "file:";
  for (char c : path) {
    switch (c) {
      case '%':
        uri += "%25";
        break;
      case '?':
        uri += "%3F";
        break;
      case '#':
        uri += "%23";
        break;
      default:
        uri += c;
    }
  }
  uri += "?mode=ro";
  // Reading a WAL database without its -wal and -shm files would create both beside it.
  // The client is not running then, so the main file is complete and can be read as is.
  const std::string base(path);
  if (_is_wal_database(path) &&
      (!sys::exists(base + "-wal") || (!without_shared_memory && !sys::exists(base + "-shm")))) {
    uri += "&immutable=1";
  }
  return uri;
}

SqliteDb SqliteDb::open_read_only(std::string_view path) {
  return open_read_only(path, shares_no_maps(path));
}

SqliteDb SqliteDb::open_read_only(std::string_view path, bool without_shared_memory) {
  _guard_sqlite_opens();
  const char* vfs = without_shared_memory ? _no_shared_memory_vfs() : nullptr;
  sqlite3* db = nullptr;
  const std::string uri = sqlite_read_only_uri(path, vfs != nullptr);
  const int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, vfs);
  if (rc != SQLITE_OK) {
    std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    throw SqliteError(message);
  }
  sqlite3_busy_timeout(db, kBusyWaitMs);
  return SqliteDb(db);
}

SqliteDb::SqliteDb(SqliteDb&& other) noexcept
    : db_(other.db_),
      statements_(std::move(other.statements_)),
      predicates_(std::move(other.predicates_)) {
  other.db_ = nullptr;
  other.statements_.clear();
}

SqliteDb& SqliteDb::operator=(SqliteDb&& other) noexcept {
  if (this != &other) {
    close();
    db_ = other.db_;
    statements_ = std::move(other.statements_);
    predicates_ = std::move(other.predicates_);
    other.db_ = nullptr;
    other.statements_.clear();
  }
  return *this;
}

SqliteDb::~SqliteDb() { close(); }

namespace {

// The one argument of a function of ours as text (bytes as stored), read in place; no value,
// with null as the function's result, for a null argument.
std::optional<std::string_view> _text_argument(sqlite3_context* context, int argc,
                                               sqlite3_value** argv) {
  if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return std::nullopt;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const auto size = static_cast<size_t>(sqlite3_value_bytes(argv[0]));
  return text != nullptr ? std::string_view(text, size) : std::string_view();
}

void _call_text_function(sqlite3_context* context, int argc, sqlite3_value** argv) {
  const std::optional<std::string_view> text = _text_argument(context, argc, argv);
  if (!text) return;
  const auto fn = reinterpret_cast<std::string (*)(std::string_view)>(sqlite3_user_data(context));
  try {
    const std::string out = fn(*text);
    sqlite3_result_text64(context, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(context);
  }
}

void _call_predicate(sqlite3_context* context, int argc, sqlite3_value** argv) {
  const std::optional<std::string_view> text = _text_argument(context, argc, argv);
  if (!text) return;
  const auto* test =
      static_cast<const std::function<bool(std::string_view)>*>(sqlite3_user_data(context));
  try {
    sqlite3_result_int(context, (*test)(*text));
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(context);
  }
}

}  // namespace

void SqliteDb::add_predicate(std::string_view name, std::function<bool(std::string_view)> test) {
  if (db_ == nullptr) _fail();
  const std::string key(name);
  if (auto it = predicates_.find(key); it != predicates_.end()) {
    *it->second = std::move(test);  // the function SQLite holds calls through the same object
    return;
  }
  auto held = std::make_unique<std::function<bool(std::string_view)>>(std::move(test));
  if (sqlite3_create_function_v2(db_, key.c_str(), 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                 held.get(), _call_predicate, nullptr, nullptr,
                                 nullptr) != SQLITE_OK) {
    _fail();
  }
  predicates_.emplace(key, std::move(held));
}

void SqliteDb::add_text_function(std::string_view name, std::string (*fn)(std::string_view)) {
  if (db_ == nullptr) _fail();
  const std::string key(name);
  if (sqlite3_create_function_v2(db_, key.c_str(), 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                 reinterpret_cast<void*>(fn), _call_text_function, nullptr, nullptr,
                                 nullptr) != SQLITE_OK) {
    _fail();
  }
}

void SqliteDb::close() noexcept {
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  statements_.clear();
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
  predicates_.clear();
}

void SqliteDb::_fail() const {
  throw SqliteError(db_ != nullptr ? sqlite3_errmsg(db_) : "database is closed");
}

sqlite3_stmt* SqliteDb::_prepared(std::string_view sql) {
  if (db_ == nullptr) _fail();
  const std::string key(sql);
  if (auto it = statements_.find(key); it != statements_.end()) return it->second;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, key.c_str(), static_cast<int>(key.size()), &stmt, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(stmt);
    _fail();
  }
  statements_.emplace(key, stmt);
  return stmt;
}

std::optional<SqliteRow> SqliteDb::_fetch(sqlite3_stmt* stmt) {
  const int rc = sqlite3_step(stmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    sqlite3_reset(stmt);
    _fail();
  }
  std::optional<SqliteRow> row;
  if (rc == SQLITE_ROW) {
    row.emplace();
    const int columns = sqlite3_column_count(stmt);
    for (int i = 0; i < columns; ++i) {
      SqliteValue value;
      value.is_null = sqlite3_column_type(stmt, i) == SQLITE_NULL;
      if (!value.is_null) {
        value.integer = sqlite3_column_int64(stmt, i);
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        const auto size = static_cast<size_t>(sqlite3_column_bytes(stmt, i));
        if (text != nullptr) value.text.assign(text, size);
      }
      row->push_back(std::move(value));
    }
  }
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return row;
}

std::optional<SqliteRow> SqliteDb::query_one(std::string_view sql, std::int64_t param) {
  sqlite3_stmt* stmt = _prepared(sql);
  if (sqlite3_bind_int64(stmt, 1, param) != SQLITE_OK) _fail();
  return _fetch(stmt);
}

std::optional<SqliteRow> SqliteDb::query_one(std::string_view sql, std::string_view param) {
  sqlite3_stmt* stmt = _prepared(sql);
  if (sqlite3_bind_text(stmt, 1, param.data(), static_cast<int>(param.size()), SQLITE_TRANSIENT) !=
      SQLITE_OK) {
    _fail();
  }
  return _fetch(stmt);
}

}  // namespace vantrel::sys
