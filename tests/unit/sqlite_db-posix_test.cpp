// The reading without shared memory, for databases on a file system that cannot share maps:
// a WAL database as its writer left it when killed, read whole and left untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/metadata_fixture.h"
#include "support/snapshot.h"
#include "support/testing.h"
#include "vantrel/sys/sqlite_db.h"

namespace vantrel::sys {
namespace {

using testing::Journal;
using testing::MetadataDb;
using testing::TempDir;

constexpr std::string_view kTitleOf = "SELECT local_title FROM items WHERE id = ?";

// The item's title as the database gives it, or why it cannot.
std::string _title(SqliteDb& db, std::string_view id) {
  const std::optional<SqliteRow> row = db.query_one(kTitleOf, id);
  return row ? row->front().text : "(no row)";
}

TEST(SqliteDbWithoutSharedMemory, ReadsTheCommittedWalFramesAndChangesNoFile) {
  TempDir tmp;
  MetadataDb writer(tmp / "writer/metadata_sqlite_db", Journal::wal_open);
  writer.add_folder("in-wal", "Only in the WAL");
  {
    // The main file alone does not know the item: its data is in the -wal only.
    const std::string main_only = tmp / "main-only/metadata_sqlite_db";
    std::filesystem::create_directories(tmp / "main-only");
    std::filesystem::copy_file(writer.path(), main_only);
    SqliteDb db = SqliteDb::open_read_only(main_only, false);
    EXPECT_THROW(_title(db, "in-wal"), SqliteError);  // not even the table is there yet
  }

  struct Case {
    const char* name;
    std::string shm;  // the -shm the killed writer left; empty: none
  };
  const Case kCases[] = {
      {"zeroed-shm", std::string(32768, '\0')},
      {"garbage-shm", std::string(32768, '\x5a')},
      {"short-shm", std::string(100, '\x01')},
      {"no-shm", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string dir = tmp / c.name;
    const std::string path = dir + "/metadata_sqlite_db";
    writer.copy_as_killed(path, c.shm);
    const auto before = testing::tree_snapshot(dir);
    {
      SqliteDb db = SqliteDb::open_read_only(path, true);
      EXPECT_EQ(_title(db, "in-wal"), "Only in the WAL");
      EXPECT_EQ(_title(db, "absent"), "(no row)");
    }
    EXPECT_EQ(testing::tree_snapshot(dir), before);
  }
}

}  // namespace
}  // namespace vantrel::sys
