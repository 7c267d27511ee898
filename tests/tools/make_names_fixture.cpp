// Builds a Drive home whose My Drive holds items under the names given, each known to the
// metadata database by the id given, so that `vantrel --web` and `vantrel-link --copy-web`
// find real addresses for names of any kind (quotes, "%", "$", line breaks, a leading "-").
// A name ending in "/" is a folder; a name with "/" inside lies in the folders before it,
// which must be given earlier.
//
//   make_names_fixture HOME ID NAME [ID NAME]...
//
// Prints the My Drive folder's path.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/metadata_fixture.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: make_names_fixture HOME ID NAME [ID NAME]...\n");
    return 2;
  }
  vantrel::testing::DriveHome home(argv[1]);
  const std::string my_drive = home.add_mount("a@example.com") + "/My Drive";
  vantrel::testing::MetadataDb db(home.account_db_path("118020937151236541221"));
  // Each folder's stable id by its path under My Drive ("" for My Drive itself).
  std::map<std::string, std::int64_t> folders{
      {"", db.add_folder("0ANamesMyDriveRoot", "My Drive")}};
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string name = argv[i + 1];
    const bool is_folder = name.ends_with('/');
    if (is_folder) name.pop_back();
    const std::size_t slash = name.rfind('/');
    const std::string parent_path = slash == std::string::npos ? "" : name.substr(0, slash);
    const std::string title = slash == std::string::npos ? name : name.substr(slash + 1);
    const auto parent = folders.find(parent_path);
    if (parent == folders.end()) {
      std::fprintf(stderr, "make_names_fixture: no folder %s given before %s\n",
                   parent_path.c_str(), name.c_str());
      return 2;
    }
    const std::filesystem::path path = std::filesystem::path(my_drive) / name;
    if (is_folder) {
      folders[name] = db.add_folder(argv[i], title, parent->second);
      std::filesystem::create_directories(path);
    } else {
      db.add_file(argv[i], title, parent->second);
      std::ofstream(path) << "names\n";
    }
  }
  db.close();
  std::printf("%s\n", my_drive.c_str());
  return 0;
}
