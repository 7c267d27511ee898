#include "vantrel/sys/sqlite_db.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/metadata_fixture.h"
#include "support/testing.h"

namespace vantrel::sys {
namespace {

using testing::Journal;
using testing::MetadataDb;
using testing::TempDir;
using testing::write_file;

TEST(SqliteReadOnlyUri, EscapesTheThreeUriCharactersOfThePath) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case kCases[] = {
      {"/home/me/db", "file:/home/me/db?mode=ro"},
      {"/home/a?b/db", "file:/home/a%3Fb/db?mode=ro"},
      {"/home/a#1/db", "file:/home/a%231/db?mode=ro"},
      {"/home/100%/db", "file:/home/100%25/db?mode=ro"},
      {"/home/%3F/db", "file:/home/%253F/db?mode=ro"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(sqlite_read_only_uri(c.path), c.expected);
  }
}

TEST(SqliteReadOnlyUri, ReadsAWalDatabaseAsImmutableWhenItsSideFilesAreMissing) {
  TempDir tmp;
  struct Case {
    const char* name;
    Journal journal;
    bool remove_shm;
    bool without_shared_memory;  // the -shm is never opened then: its absence does not matter
    bool immutable;
  };
  const Case kCases[] = {
      {"rollback", Journal::rollback, false, false, false},
      {"wal-open", Journal::wal_open, false, false, false},
      {"wal-closed", Journal::wal_closed, false, false, true},
      {"wal-without-shm", Journal::wal_open, true, false, true},
      {"unshared-wal-open", Journal::wal_open, false, true, false},
      {"unshared-wal-closed", Journal::wal_closed, false, true, true},
      {"unshared-wal-without-shm", Journal::wal_open, true, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = tmp / c.name;
    MetadataDb(path, c.journal).close();
    if (c.remove_shm) std::filesystem::remove(path + "-shm");
    EXPECT_EQ(sqlite_read_only_uri(path, c.without_shared_memory).ends_with("&immutable=1"),
              c.immutable);
  }
}

TEST(SqliteDb, OpensPathsHoldingUriCharactersAndNeverCreatesADatabase) {
  TempDir tmp;
  // Windows allows no "?" in a name; there "#" is the first character that would cut the path.
  const std::string dir = tmp / (testing::on_windows() ? "a#c%41" : "a?b#c%41");
  MetadataDb db(dir + "/metadata_sqlite_db", Journal::rollback);
  db.add_folder("id1", "My Drive");
  db.close();
  // A file named like the part before "?" must not be the one opened.
  write_file(tmp / "a", "not a database");

  SqliteDb con = SqliteDb::open_read_only(dir + "/metadata_sqlite_db");
  const std::optional<SqliteRow> row =
      con.query_one("SELECT local_title FROM items WHERE id = ?", std::string_view("id1"));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->front().text, "My Drive");
  EXPECT_FALSE(con.query_one("SELECT local_title FROM items WHERE id = ?", std::string_view("x")));

  EXPECT_THROW(SqliteDb::open_read_only(tmp / "missing.db"), SqliteError);
  EXPECT_FALSE(std::filesystem::exists(tmp / "missing.db"));
}

// A predicate sees each stored value's text (a number as its digits), gives null for null, and
// naming it again replaces the test in statements already prepared.
TEST(SqliteDb, PredicatesSeeTheStoredTextAndCanBeReplaced) {
  TempDir tmp;
  const std::string path = tmp / "metadata_sqlite_db";
  {
    MetadataDb db(path, Journal::rollback);
    db.exec(
        "CREATE TABLE t (k INTEGER PRIMARY KEY, id TEXT, title);"
        "INSERT INTO t VALUES (1, 'a', 'a'), (2, 'b', 42), (3, 'c', NULL)");
  }
  SqliteDb con = SqliteDb::open_read_only(path);
  constexpr std::string_view kCount = "SELECT count(*), sum(p(title) IS NULL) FROM t WHERE k > ?";
  con.add_predicate("p", [](std::string_view title) { return title == "a"; });
  std::optional<SqliteRow> row = con.query_one(kCount, std::int64_t{0});
  EXPECT_EQ((*row)[0].integer, 3);
  EXPECT_EQ((*row)[1].integer, 1);
  row = con.query_one("SELECT count(*) FROM t WHERE p(title) AND k > ?", std::int64_t{0});
  EXPECT_EQ(row->front().integer, 1);
  con.add_predicate("p", [](std::string_view title) { return title == "42"; });
  row = con.query_one("SELECT group_concat(id) FROM t WHERE p(title) AND k > ?", std::int64_t{0});
  EXPECT_EQ(row->front().text, "b");
}

}  // namespace
}  // namespace vantrel::sys
