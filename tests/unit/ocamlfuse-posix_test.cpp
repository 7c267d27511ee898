/*
 * Checks how google-drive-ocamlfuse mounts found in a parsed mount table get a label, a cache
 * database and a shared drive id. It also checks how the resulting client maps a remote id to a
 * path under the mount, and maps that path back to a Drive or Docs address. Each test uses the
 * fixture's throwaway home folder, writes label folders, configuration files and cache rows with
 * OcamlfuseCache, and creates matching files under the mount folder. It builds the client last,
 * from a mount table. Failures show in three ways: a find with no path but with reasons, a web
 * address of nullopt, or a VantrelError carrying a code.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/ocamlfuse_fixture.h"
#include "support/testing.h"
#include "vantrel/errors.h"
#include "vantrel/resolve/ocamlfuse.h"
#include "vantrel/urlparse.h"

namespace vantrel::resolve {
namespace {

using testing::OcamlfuseCache;

// A home folder with the client's default label in its classic layout, and a mount of it.
class OcamlfuseTest : public ::testing::Test {
 protected:
  // HOME points at the temporary folder and both XDG variables are removed, so every label,
  // configuration and cache path the resolver derives lands under home_ and not in the real user's
  // folders.
  OcamlfuseTest()
      : env_({{"HOME", home_.path()},
              {"XDG_CONFIG_HOME", std::nullopt},
              {"XDG_CACHE_HOME", std::nullopt}}) {}

  std::vector<sys::MountEntry> table() const {
    // With no source given, the helper's line is read as the default label's mount, which
    // MyDriveIsTheFirstMountOfNoSharedDrive and the ambiguous-mount test also rely on.
    return sys::parse_mount_table(testing::ocamlfuse_mountinfo_line(mount_));
  }
  // For example, classic_db("work") is home_/.gdfuse/work/cache/cache.db, the layout found when no
  // XDG folders exist.
  std::string classic_db(const std::string& label = "default") const {
    return home_ / (".gdfuse/" + label + "/cache/cache.db");
  }

  // Declared before env_ and mount_, so it is constructed first and both of their initializers can
  // use its path; declared later, they would read an unbuilt TempDir.
  testing::TempDir home_;
  testing::ScopedEnv env_;
  std::string mount_ = home_ / "Google Drive";
};

TEST_F(OcamlfuseTest, EachMountTiedToItsLabelsDatabase) {
  struct Case {
    const char* what;
    const char* source;
    std::vector<std::string> files;  // relative to the home folder: "name=content"
    std::string label;
    std::string database;  // relative to the home folder; "" for none
    std::string team_drive;
  };
  // Each case gives the files to write, the label the source should yield and which of several
  // candidate databases wins. An XDG config makes the XDG cache beat the classic one, a
  // cache_directory setting beats both defaults, and with no file no database is reported.
  const Case kCases[] = {
      {"default label, classic layout",
       "google-drive-ocamlfuse",
       {".gdfuse/default/cache/cache.db="},
       "default",
       ".gdfuse/default/cache/cache.db",
       ""},
      {"label from fstab's source",
       "gdfuse#work",
       {".gdfuse/default/cache/cache.db=", ".gdfuse/work/cache/cache.db="},
       "work",
       ".gdfuse/work/cache/cache.db",
       ""},
      {"XDG layout by its configuration",
       "google-drive-ocamlfuse",
       {".config/gdfuse/default/config=", ".cache/gdfuse/default/cache.db=",
        ".gdfuse/default/cache/cache.db="},
       "default",
       ".cache/gdfuse/default/cache.db",
       ""},
      {"XDG cache without a configuration (-xdgbd)",
       "google-drive-ocamlfuse",
       {".cache/gdfuse/default/cache.db="},
       "default",
       ".cache/gdfuse/default/cache.db",
       ""},
      {"the configuration's cache_directory",
       "google-drive-ocamlfuse",
       {".gdfuse/default/config=verbose=false\ncache_directory = CACHE\nteam_drive_id=\n",
        "elsewhere/cache.db=", ".gdfuse/default/cache/cache.db="},
       "default",
       "elsewhere/cache.db",
       ""},
      {"a shared drive's label",
       "gdfuse#team",
       {".gdfuse/team/config=team_drive_id=0ATeamDrive\n", ".gdfuse/team/cache/cache.db="},
       "team",
       ".gdfuse/team/cache/cache.db",
       "0ATeamDrive"},
      {"no database", "google-drive-ocamlfuse", {}, "default", "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // All cases share one home folder, so every tree any case writes is removed first; otherwise
    // an earlier case's XDG config or cache would change a later case's choice.
    testing::remove_all(home_ / ".gdfuse");
    testing::remove_all(home_ / ".config");
    testing::remove_all(home_ / ".cache");
    testing::remove_all(home_ / "elsewhere");
    for (const std::string& file : c.files) {
      // Split at the first '=': the file names hold none, while the content may, as in
      // "team_drive_id=0ATeamDrive".
      const size_t eq = file.find('=');
      std::string content = file.substr(eq + 1);
      if (const size_t at = content.find("CACHE"); at != std::string::npos) {
        // 5 is the length of "CACHE"; only its first occurrence is replaced, by the absolute
        // elsewhere folder, so the configuration names a real directory.
        content.replace(at, 5, home_ / "elsewhere");
      }
      testing::write_file(home_ / file.substr(0, eq), content);
    }
    // A second mount of another fuse type is appended; the single expected mount shows that it is
    // not taken for an ocamlfuse mount.
    const std::vector<sys::MountEntry> entries =
        sys::parse_mount_table(testing::ocamlfuse_mountinfo_line(mount_, c.source) +
                               "30 1 0:40 / /mnt/other rw - fuse.rclone gdrive: rw\n");
    const std::vector<OcamlfuseMount> mounts = ocamlfuse_mounts(entries);
    ASSERT_EQ(mounts.size(), 1u);
    EXPECT_EQ(mounts[0].mount_point, mount_);
    EXPECT_EQ(mounts[0].label, c.label);
    // The expected database is absolute, e.g. home_/.cache/gdfuse/default/cache.db for the XDG
    // cases; an empty database string means none.
    EXPECT_EQ(mounts[0].database.value_or(""), c.database.empty() ? "" : home_ / c.database);
    EXPECT_EQ(mounts[0].team_drive_id.value_or(""), c.team_drive);
  }
}

TEST_F(OcamlfuseTest, NoMountNoClient) {
  testing::write_file(classic_db());
  // A database in place but no ocamlfuse mount in the table gives no client at all.
  EXPECT_EQ(ocamlfuse_client(sys::parse_mount_table("1 0 0:1 / / rw - ext4 /dev/a rw\n")), nullptr);
}

// Both directions over one cache: the path each id leads to, and that path's address back.
TEST_F(OcamlfuseTest, ForwardFromTheIdAndBackFromThePath) {
  OcamlfuseCache cache(classic_db());
  struct Case {
    const char* what;
    OcamlfuseCache::Row row;
    const char* on_disk;   // relative to the mount; "" when nothing is there
    const char* expected;  // relative to the mount; "" when the id is not found
    const char* address;
  };
  // Each row is an id, its path in the cache, its MIME type and optionally a trashed flag. Trashed
  // rows are found under .Trash and shared ones under .shared. Docs and Sheets types map to
  // docs.google.com editors, folders to drive folders, and other types to file view pages; a clash
  // suffix in a name is kept as it stands.
  const Case kCases[] = {
      {"a folder",
       {"1Folder", "/Projects", "application/vnd.google-apps.folder"},
       "Projects/",
       "Projects",
       "https://drive.google.com/drive/folders/1Folder"},
      {"a file",
       {"1File", "/Projects/plan.pdf", "application/pdf"},
       "Projects/plan.pdf",
       "Projects/plan.pdf",
       "https://drive.google.com/file/d/1File/view"},
      {"a name clash's suffix",
       {"1Clash", "/Projects/plan (0a1b2c3d).pdf", "application/pdf"},
       "Projects/plan (0a1b2c3d).pdf",
       "Projects/plan (0a1b2c3d).pdf",
       "https://drive.google.com/file/d/1Clash/view"},
      {"a Docs file",
       {"1Doc", "/Notes.desktop", "application/vnd.google-apps.document"},
       "Notes.desktop",
       "Notes.desktop",
       "https://docs.google.com/document/d/1Doc/edit"},
      {"a Sheets file",
       {"1Sheet", "/Budget.desktop", "application/vnd.google-apps.spreadsheet"},
       "Budget.desktop",
       "Budget.desktop",
       "https://docs.google.com/spreadsheets/d/1Sheet/edit"},
      {"shared with me",
       {"1Shared", "/.shared/Report.pdf", "application/pdf"},
       ".shared/Report.pdf",
       ".shared/Report.pdf",
       "https://drive.google.com/file/d/1Shared/view"},
      {"trashed",
       {"1Trashed", "/Old/draft.txt", "text/plain", true},
       ".Trash/Old/draft.txt",
       ".Trash/Old/draft.txt",
       "https://drive.google.com/file/d/1Trashed/view"},
      {"a Japanese name",
       {"1Ja", "/資料/見積もり.xlsx", "application/vnd.ms-excel"},
       "資料/見積もり.xlsx",
       "資料/見積もり.xlsx",
       "https://drive.google.com/file/d/1Ja/view"},
  };
  for (const Case& c : kCases) {
    cache.add(c.row);
    const std::string disk = c.on_disk;
    // A trailing slash marks a folder to create; anything else becomes an empty file.
    if (disk.ends_with('/')) {
      testing::make_dirs(mount_ + "/" + disk);
    } else {
      testing::write_file(mount_ + "/" + disk);
    }
  }
  // Built only after every row and file exists.
  const std::unique_ptr<LinuxClient> client = ocamlfuse_client(table());
  ASSERT_NE(client, nullptr);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const ClientFind find = client->find(c.row.remote_id);
    ASSERT_TRUE(find.found.has_value());
    const std::string path = mount_ + "/" + c.expected;
    EXPECT_EQ(find.found->path, path);
    EXPECT_EQ(find.found->source, SOURCE_OCAMLFUSE);
    // Only trashed rows carry a note with the found path.
    EXPECT_EQ(find.found->note.has_value(), c.row.trashed);
    const std::optional<std::string> address = client->web_address(path);
    EXPECT_EQ(address.value_or(""), c.address);
    // The address leads back to the same id.
    const urlparse::ParsedDriveUrl parsed = urlparse::parse_drive_url(c.address);
    EXPECT_EQ(parsed.item_id.value_or(""), c.row.remote_id);
  }
}

TEST_F(OcamlfuseTest, WhatTheCacheDoesNotLeadToIsNotFound) {
  OcamlfuseCache cache(classic_db());
  cache.add({"1Gone", "/gone.txt", "text/plain", false, "NotFound"});
  testing::write_file(mount_ + "/gone.txt");
  cache.add({"1NotOnDisk", "/missing.txt"});
  // The cache path climbs out of the mount to home_/outside.txt, which does exist, yet find must
  // not follow it.
  cache.add({"1Climbs", "/../outside.txt"});
  testing::write_file(home_ / "outside.txt");
  // An id kept twice: the row in use wins over the trashed one.
  cache.add({"1Twice", "/old.txt", "text/plain", true});
  cache.add({"1Twice", "/new.txt"});
  testing::write_file(mount_ + "/.Trash/old.txt");
  testing::write_file(mount_ + "/new.txt");
  const std::unique_ptr<LinuxClient> client = ocamlfuse_client(table());
  ASSERT_NE(client, nullptr);
  // Each cause (a gone row, a missing file, an escaping path, an id absent from the cache) gives
  // the same outcome: no path, a first reason holding the same hint and no read failure.
  for (const char* id : {"1Gone", "1NotOnDisk", "1Climbs", "1Unknown"}) {
    SCOPED_TRACE(id);
    const ClientFind find = client->find(id);
    EXPECT_FALSE(find.found.has_value());
    ASSERT_FALSE(find.why_not.empty());
    EXPECT_NE(find.why_not.front().find("開いたことのあるフォルダ"), std::string::npos);
    EXPECT_FALSE(find.read_failed);
  }
  // Both files exist, yet the id resolves through the row that is not trashed.
  EXPECT_EQ(client->find("1Twice").found->path, mount_ + "/new.txt");
}

TEST_F(OcamlfuseTest, WebAddressOfThePathExactlyOrAFailure) {
  OcamlfuseCache cache(classic_db());
  cache.add({"0Root", "/", "application/vnd.google-apps.folder"});
  cache.add({"1Gone", "/gone.txt", "text/plain", false, "NotFound"});
  cache.add({"1Trashed", "/bin.txt", "text/plain", true});
  testing::build_tree(mount_, {"gone.txt", "bin.txt", "unknown.txt", ".Trash/"});
  testing::make_dirs(home_ / "outside");
  const std::unique_ptr<LinuxClient> client = ocamlfuse_client(table());
  ASSERT_NE(client, nullptr);
  // The mount's root maps to My Drive's address; a folder outside every mount gives nullopt, not
  // an error.
  EXPECT_EQ(client->web_address(mount_).value_or(""), "https://drive.google.com/drive/my-drive");
  EXPECT_EQ(client->web_address(home_ / "outside"), std::nullopt);
  struct Case {
    const char* rel;
    std::string_view code;
  };
  // Paths inside the mount with no address throw instead. Unknown or gone rows give S4, a trashed
  // row's file at its live place also gives S4, and the .Trash folder itself gives S1.
  const Case kCases[] = {
      {"gone.txt", errors::S4_NOT_SYNCED},
      {"unknown.txt", errors::S4_NOT_SYNCED},
      {"bin.txt", errors::S4_NOT_SYNCED},  // trashed: only under .Trash
      {".Trash", errors::S1_NOT_DRIVE_URL},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.rel);
    try {
      client->web_address(mount_ + "/" + c.rel);
      ADD_FAILURE() << "no failure";
    } catch (const errors::VantrelError& error) {
      EXPECT_EQ(error.code(), c.code);
    }
  }
}

// The shared drive's mount is listed first, yet My Drive is the later mount without a
// team_drive_id. The shared mount's root maps to its drive id's folder address with no cache row
// at all.
TEST_F(OcamlfuseTest, MyDriveIsTheFirstMountOfNoSharedDrive) {
  testing::write_file(home_ / ".gdfuse/team/config", "team_drive_id=0ATeam\n");
  testing::write_file(home_ / ".gdfuse/team/cache/cache.db");
  testing::make_dirs(home_ / "team");
  testing::make_dirs(mount_);
  const std::vector<sys::MountEntry> entries =
      sys::parse_mount_table(testing::ocamlfuse_mountinfo_line(home_ / "team", "gdfuse#team") +
                             testing::ocamlfuse_mountinfo_line(mount_));
  const std::unique_ptr<LinuxClient> client = ocamlfuse_client(entries);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->my_drive()->path, mount_);
  EXPECT_EQ(client->web_address(home_ / "team").value_or(""),
            "https://drive.google.com/drive/folders/0ATeam");
}

// Mounts made with -label show no label in the table: two of them would both be tied to the
// default label's cache, and a path of one printed under the other.
TEST_F(OcamlfuseTest, TwoMountsOfOneCacheAreNeitherUsed) {
  {
    // The braces end this cache object before the work label's cache and the client are made.
    OcamlfuseCache cache(classic_db());
    cache.add({"1File", "/file.txt"});
    cache.add({"1Work", "/work.txt"});
  }
  OcamlfuseCache work(classic_db("work"));
  work.add({"1Work", "/work.txt"});
  const std::string other = home_ / "other";
  testing::build_tree(mount_, {"file.txt", "work.txt"});
  testing::build_tree(other, {"file.txt", "work.txt"});

  // Neither line names a label, so both fall to the default cache. The client then refuses every
  // answer: no find, a last reason pointing at the gdfuse# fstab source, no My Drive, a throwing
  // web address and a failed first report entry.
  const std::unique_ptr<LinuxClient> ambiguous = ocamlfuse_client(sys::parse_mount_table(
      testing::ocamlfuse_mountinfo_line(mount_) + testing::ocamlfuse_mountinfo_line(other)));
  const ClientFind find = ambiguous->find("1File");
  EXPECT_FALSE(find.found.has_value());
  ASSERT_FALSE(find.why_not.empty());
  EXPECT_NE(find.why_not.back().find("gdfuse#"), std::string::npos);
  EXPECT_FALSE(ambiguous->my_drive().has_value());
  EXPECT_THROW(ambiguous->web_address(mount_ + "/file.txt"), errors::VantrelError);
  EXPECT_FALSE(ambiguous->report()[0].ok);

  // fstab's label tells them apart.
  const std::unique_ptr<LinuxClient> labelled = ocamlfuse_client(
      sys::parse_mount_table(testing::ocamlfuse_mountinfo_line(other, "gdfuse#work") +
                             testing::ocamlfuse_mountinfo_line(mount_)));
  // With other labelled work, 1Work sits in both caches and find returns the work mount's path;
  // the default mount's work.txt still maps to 1Work through the default cache.
  EXPECT_EQ(labelled->find("1File").found->path, mount_ + "/file.txt");
  EXPECT_EQ(labelled->find("1Work").found->path, other + "/work.txt");
  EXPECT_EQ(labelled->web_address(mount_ + "/work.txt").value_or(""),
            "https://drive.google.com/file/d/1Work/view");
}

TEST_F(OcamlfuseTest, AnUnreadableCacheIsSaid) {
  // An existing file that is not a database, so find reports read_failed rather than a plain
  // not-found.
  testing::write_file(classic_db(), "not a database, but long enough to have a header at all");
  const std::unique_ptr<LinuxClient> client = ocamlfuse_client(table());
  const ClientFind find = client->find("1Any");
  EXPECT_FALSE(find.found.has_value());
  EXPECT_TRUE(find.read_failed);
  try {
    client->web_address(mount_);
  } catch (...) {
    ADD_FAILURE() << "the mount's root needs no database";
  }
  testing::write_file(mount_ + "/x.txt");
  try {
    // A file below the root needs the cache, so the unreadable database surfaces here as S9.
    client->web_address(mount_ + "/x.txt");
    ADD_FAILURE() << "no failure";
  } catch (const errors::VantrelError& error) {
    EXPECT_EQ(error.code(), errors::S9_DB_ERROR);
  }
}

}  // namespace
}  // namespace vantrel::resolve
