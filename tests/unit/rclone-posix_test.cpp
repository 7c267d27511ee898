#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/testing.h"
#include "vantrel/errors.h"
#include "vantrel/resolve/rclone.h"

namespace vantrel::resolve {
namespace {

// rclone's configuration as `rclone config` writes it: My Drive, a folder, a shared drive,
// and a remote of another kind.
constexpr const char* kConfig = R"(# comment
[gdrive]
type = drive
scope = drive
token = {"access_token":"x","expiry":"2026-01-01T00:00:00Z"}

[work]
type = drive
root_folder_id = 1WorkFolder
team_drive =

[team]
type = drive
team_drive = 0ATeamDrive

[box]
type = s3
root_folder_id = 1NotDrive
)";

TEST(RcloneConfig, DriveRemotesWithTheirRoots) {
  const RcloneConfig config = parse_rclone_config(kConfig);
  EXPECT_FALSE(config.encrypted);
  ASSERT_EQ(config.remotes.size(), 4u);
  EXPECT_EQ(config.remotes[0].name, "gdrive");
  EXPECT_EQ(config.remotes[0].type, "drive");
  EXPECT_EQ(config.remotes[0].root_folder_id, std::nullopt);
  EXPECT_EQ(config.remotes[1].root_folder_id.value_or(""), "1WorkFolder");
  EXPECT_EQ(config.remotes[1].team_drive, std::nullopt);  // empty is none
  EXPECT_EQ(config.remotes[2].team_drive.value_or(""), "0ATeamDrive");
  EXPECT_EQ(config.remotes[3].type, "s3");

  const RcloneConfig encrypted = parse_rclone_config(
      "# Encrypted rclone configuration File\n\nRCLONE_ENCRYPT_V0:\nGDNkzmZ2...\n");
  EXPECT_TRUE(encrypted.encrypted);
  EXPECT_TRUE(encrypted.remotes.empty());
}

class RcloneTest : public ::testing::Test {
 protected:
  RcloneTest()
      : env_({{"HOME", home_.path()},
              {"XDG_CONFIG_HOME", std::nullopt},
              {"RCLONE_CONFIG", std::nullopt}}) {
    testing::write_file(home_ / ".config/rclone/rclone.conf", kConfig);
    for (const char* dir : {"mnt/my", "mnt/work", "mnt/team", "mnt/sub", "mnt/box", "mnt/x"}) {
      testing::make_dirs(home_ / dir);
    }
  }

  std::vector<sys::MountEntry> table() const {
    std::string text;
    const std::pair<const char*, const char*> kMounts[] = {
        {"mnt/my", "gdrive:"},           {"mnt/work", "work:"}, {"mnt/team", "team:"},
        {"mnt/sub", "gdrive:Docs/2024"}, {"mnt/box", "box:"},   {"mnt/x", "unknown:"}};
    for (const auto& [dir, source] : kMounts) {
      text += "70 1 0:60 / " + (home_ / dir) + " rw - fuse.rclone " + source + " rw,user_id=1000\n";
    }
    return sys::parse_mount_table(text);
  }

  testing::TempDir home_;
  testing::ScopedEnv env_;
};

TEST_F(RcloneTest, OnlyTheMountsTopFoldersBothWays) {
  const std::unique_ptr<LinuxClient> client = rclone_client(table());
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->my_drive()->path, home_ / "mnt/my");
  EXPECT_EQ(client->find("1WorkFolder").found->path, home_ / "mnt/work");
  EXPECT_EQ(client->find("0ATeamDrive").found->path, home_ / "mnt/team");
  EXPECT_FALSE(client->find("1NotDrive").found.has_value());
  const ClientFind other = client->find("1Other");
  EXPECT_FALSE(other.found.has_value());
  ASSERT_FALSE(other.why_not.empty());
  EXPECT_NE(other.why_not.back().find("rclone lsjson --stat"), std::string::npos);

  EXPECT_EQ(client->web_address(home_ / "mnt/my").value_or(""),
            "https://drive.google.com/drive/my-drive");
  EXPECT_EQ(client->web_address(home_ / "mnt/work").value_or(""),
            "https://drive.google.com/drive/folders/1WorkFolder");
  EXPECT_EQ(client->web_address(home_ / "mnt/team").value_or(""),
            "https://drive.google.com/drive/folders/0ATeamDrive");
  EXPECT_EQ(client->web_address(home_ / "elsewhere"), std::nullopt);
  // Below a top folder, and at the top of a folder below a remote's root: the command that
  // would tell the id, the remote's path joined with the names below the mount.
  const std::pair<std::string, const char*> kUnknown[] = {
      {home_ / "mnt/my/Projects/plan.pdf", "rclone lsjson --stat 'gdrive:Projects/plan.pdf'"},
      {home_ / "mnt/sub", "rclone lsjson --stat 'gdrive:Docs/2024'"},
      {home_ / "mnt/sub/it's.txt", R"(rclone lsjson --stat 'gdrive:Docs/2024/it'"'"'s.txt')"},
  };
  for (const auto& [path, command] : kUnknown) {
    SCOPED_TRACE(path);
    try {
      client->web_address(path);
      ADD_FAILURE() << "no failure";
    } catch (const errors::VantrelError& error) {
      EXPECT_EQ(error.code(), errors::S4_NOT_SYNCED);
      EXPECT_TRUE(std::string(error.what()).ends_with(command)) << error.what();
    }
  }
}

TEST_F(RcloneTest, TheReportSaysWhatEachMountAllows) {
  const std::vector<ClientReport> lines = rclone_client(table())->report();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].label, "rclone（gdrive:）");
  EXPECT_TRUE(lines[0].ok);
  EXPECT_NE(lines[0].text.find("rclone lsjson --stat 'gdrive:'"), std::string::npos);
  EXPECT_NE(lines[1].text.find("1WorkFolder"), std::string::npos);
  EXPECT_FALSE(lines[5].ok);  // a remote the configuration lacks

  testing::write_file(home_ / ".config/rclone/rclone.conf", "RCLONE_ENCRYPT_V0:\nxyz\n");
  const std::unique_ptr<LinuxClient> encrypted = rclone_client(table());
  EXPECT_FALSE(encrypted->report()[0].ok);
  EXPECT_FALSE(encrypted->my_drive().has_value());
}

}  // namespace
}  // namespace vantrel::resolve
