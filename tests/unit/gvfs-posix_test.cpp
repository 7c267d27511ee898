#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/testing.h"
#include "vantrel/errors.h"
#include "vantrel/resolve/gvfs.h"
#include "vantrel/urlparse.h"

namespace vantrel::resolve {
namespace {

// A runtime folder holding gvfs's FUSE folder with one Drive account, every name an id:
// My Drive (0ARoot) with a folder, a file and a Docs file (a link that cannot be followed),
// a shared drive and an item shared with the user.
class GvfsTest : public ::testing::Test {
 protected:
  GvfsTest() : env_("XDG_RUNTIME_DIR", runtime_.path()) {
    testing::build_tree(account_, {"0ARoot/1Folder/1File", "0ARoot/1Folder/1Doc -> 1Nowhere",
                                   "GVfsSharedDrives/0ATeam/", "GVfsSharedWithMe/1Shared"});
  }

  std::vector<sys::MountEntry> table() const {
    return sys::parse_mount_table("60 29 0:50 / " + runtime_.path() +
                                  "/gvfs rw,nosuid,nodev - fuse.gvfsd-fuse gvfsd-fuse rw\n");
  }

  testing::TempDir runtime_;
  testing::ScopedEnv env_;
  std::string account_ = runtime_ / "gvfs/google-drive:host=gmail.com,user=alice";
};

TEST_F(GvfsTest, AddressFromTheLastIdByWhatTheFileSystemShows) {
  struct Case {
    std::string text;
    const char* address;
  };
  const Case kCases[] = {
      {account_ + "/0ARoot", "https://drive.google.com/drive/my-drive"},
      {account_ + "/0ARoot/1Folder", "https://drive.google.com/drive/folders/1Folder"},
      {account_ + "/0ARoot/1Folder/", "https://drive.google.com/drive/folders/1Folder"},
      {account_ + "/0ARoot/1Folder/1File", "https://drive.google.com/file/d/1File/view"},
      {account_ + "/0ARoot/1Folder/1Doc", "https://drive.google.com/open?id=1Doc"},
      {account_ + "/0ARoot/1Gone", "https://drive.google.com/open?id=1Gone"},
      {account_ + "/GVfsSharedDrives/0ATeam", "https://drive.google.com/drive/folders/0ATeam"},
      {account_ + "/GVfsSharedWithMe/1Shared", "https://drive.google.com/file/d/1Shared/view"},
      {"google-drive://alice@gmail.com/0ARoot/1Folder",
       "https://drive.google.com/drive/folders/1Folder"},
      {"google-drive://alice%40example.com@gmail.com/0ARoot/1X",
       "https://drive.google.com/open?id=1X"},
      {"google-drive://alice@gmail.com/0ARoot/1Folder/1File",
       "https://drive.google.com/file/d/1File/view"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const std::optional<std::string> address = gvfs_web_address(c.text);
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(*address, c.address);
    // The address names the id the path ends with (My Drive's names My Drive).
    const urlparse::ParsedDriveUrl parsed = urlparse::parse_drive_url(*address);
    std::string last = c.text;
    while (last.ends_with('/')) last.pop_back();
    if (!parsed.is_my_drive_root) {
      EXPECT_TRUE(last.ends_with("/" + parsed.item_id.value_or("?")));
    }
  }
}

TEST_F(GvfsTest, OtherShapesAreNotItsAndItsOwnFoldersNoItems) {
  for (const std::string& text :
       {std::string("/home/alice/Documents/1File"), runtime_ / "google-drive:host=x,user=y/1A",
        std::string("relative/path")}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(gvfs_web_address(text), std::nullopt);
  }
  for (const std::string& text :
       {account_, account_ + "/GVfsSharedDrives", account_ + "/GVfsSharedWithMe",
        account_ + "/0ARoot/My Drive", account_ + "/0ARoot/../0ARoot/1Folder"}) {
    SCOPED_TRACE(text);
    try {
      gvfs_web_address(text);
      ADD_FAILURE() << "no failure";
    } catch (const errors::VantrelError& error) {
      EXPECT_EQ(error.code(), errors::S1_NOT_DRIVE_URL);
    }
  }
  testing::ScopedEnv no_runtime("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_EQ(gvfs_web_address("google-drive://alice@gmail.com/0ARoot"), std::nullopt);
}

TEST_F(GvfsTest, ForwardOnlyToTheRoots) {
  const std::unique_ptr<LinuxClient> client = gvfs_client(table());
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->my_drive()->path, account_ + "/0ARoot");
  EXPECT_EQ(client->find("0ATeam").found->path, account_ + "/GVfsSharedDrives/0ATeam");
  EXPECT_EQ(client->find("0ARoot").found->path, account_ + "/0ARoot");
  const ClientFind folder = client->find("1Folder");
  EXPECT_FALSE(folder.found.has_value());
  ASSERT_EQ(folder.why_not.size(), 1u);
  EXPECT_NE(folder.why_not[0].find("最上位だけ"), std::string::npos);
}

TEST_F(GvfsTest, NoDriveAccountNoClient) {
  testing::remove_all(account_);
  testing::make_dirs(runtime_ / "gvfs/smb-share:server=nas,share=x");
  EXPECT_EQ(gvfs_client(table()), nullptr);
}

}  // namespace
}  // namespace vantrel::resolve
