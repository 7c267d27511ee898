// Builds the sample Drive home that `make demo` resolves addresses in: two mount roots, a
// metadata database in WAL mode with the client's schema, and the synced folders on disk. On
// macOS also a folder no database knows, carrying its item id "1DemoWalkFolder" as an
// extended attribute (the walk finds it).
//
//   make_demo_fixture HOME [other|macos|windows]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/metadata_fixture.h"
#include "support/xattr_fixture.h"
#include "vantrel/resolve/footprint.h"
#include "vantrel/sys/unicode.h"

namespace {

using vantrel::testing::DriveHome;
using vantrel::testing::MetadataDb;

void make_dirs(const std::string& path) { std::filesystem::create_directories(path); }
void touch(const std::string& path) { std::ofstream(path) << "demo\n"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_demo_fixture HOME [other|macos|windows]\n");
    return 2;
  }
  const std::string platform_name = argc > 2 ? argv[2] : "other";
  const auto platform = platform_name == "macos"     ? vantrel::sys::Platform::macos
                        : platform_name == "windows" ? vantrel::sys::Platform::windows
                                                     : vantrel::sys::Platform::other;
  DriveHome home(argv[1], platform);
  const std::string my_drive_name =
      platform == vantrel::sys::Platform::macos ? "マイドライブ" : "My Drive";
  const std::string root1 = home.add_mount("a@example.com", my_drive_name);
  const std::string root2 = home.add_mount("b@example.com", "My Drive");
  const std::string my_drive = root1 + "/" + my_drive_name;

  MetadataDb db(home.account_db_path("118020937151236541221"));
  const auto top = db.add_folder("0ADemoMyDriveRoot", my_drive_name);
  const auto projects = db.add_folder("1DemoProjectsFolder", "Projects", top);
  const auto year = db.add_folder("1DemoYearFolder", "2024", projects);
  db.add_file("1DemoReportFile", "報告書.pdf", year, "application/pdf");
  db.add_file("1DemoPlanDoc", "企画書.gdoc", year, "application/vnd.google-apps.document");
  // Stored decomposed, as a Mac client writes it; the disk holds the composed form.
  db.add_folder("1DemoDesignFolder", vantrel::sys::to_nfd("デザイン"), projects);
  const auto archive = db.add_folder("1DemoArchiveFolder", "Archive", projects);
  db.add_folder("1DemoNotSyncedFolder", "Old", archive);
  db.add(
      {.id = "1DemoDeletedFolder", .title = "Deleted", .parent = projects, .is_tombstone = true});
  const auto team = db.add_folder("0ADemoTeamDrive", "Team");
  db.add_folder("1DemoSharedFolder", "Designs", team);
  db.add_folder("1DemoBothAccounts", "Common", top);
  db.close();

  make_dirs(my_drive + "/Projects/2024");
  touch(my_drive + "/Projects/2024/報告書.pdf");
  touch(my_drive + "/Projects/2024/企画書.gdoc");
  make_dirs(my_drive + "/Projects/デザイン");
  make_dirs(my_drive + "/Common");
  make_dirs(root2 + "/My Drive/Common");
  make_dirs(root1 + "/Shared drives/Team/Designs");
  if (platform == vantrel::sys::Platform::macos) {
    const std::string walked = root2 + "/My Drive/2024/Reports";
    make_dirs(walked);
    if (const int error =
            vantrel::testing::set_xattr(walked, vantrel::resolve::XATTR_ITEM_ID, "1DemoWalkFolder")) {
      std::fprintf(stderr, "make_demo_fixture: no attribute on %s: %s\n", walked.c_str(),
                   std::strerror(error));
    }
  }
  std::printf("%s\n", home.home().c_str());
  return 0;
}
