// Builds the large Drive home that `make bench` times the tool on: two mount roots, one shared
// drive, and a metadata database of 500,000 items in WAL mode (with its -wal and -shm files,
// as while the client runs) holding
//   1BenchDeepFolder  a folder 20 levels below My Drive, Japanese names stored decomposed
//                     (NFD) in the database and composed (NFC) on disk, every one of them;
//   1BenchWorstCase   a folder 64 levels deep whose every name has two forms (32 paths per
//                     suffix), with nothing below the mount root on disk: the parent
//                     fallback walks up all 64 levels.
// and, on disk, the file of the table's last row (found by name only after reading the whole
// table). DIR/web-targets names the deep folder and that file, one per line, for `--web`.
//
//   make_bench_fixture DIR [ITEMS]    (the home is DIR/home)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/metadata_fixture.h"
#include "vantrel/sys/unicode.h"

namespace {

using vantrel::sys::to_nfd;
using vantrel::testing::DriveHome;
using vantrel::testing::MetadataDb;

// Japanese words with voiced kana, so that each has distinct composed and decomposed forms.
const char* const kWords[] = {"プロジェクト", "資料",   "ガイド",     "デザイン", "バックアップ",
                              "議事録",       "データ", "ギャラリー", "報告書",   "ドキュメント"};

std::string _deep_name(int level) {
  return std::string(kWords[level % 10]) + "第" + std::to_string(level) + "部";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_bench_fixture DIR [ITEMS]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const long total = argc > 2 ? std::atol(argv[2]) : 500'000;
  std::filesystem::remove_all(dir + "/home");
  DriveHome home(dir + "/home");
  const std::string root1 = home.add_mount("a@example.com", to_nfd("マイドライブ"));
  const std::string root2 = home.add_mount("b@example.com", "マイドライブ");
  std::filesystem::create_directories(root1 + "/共有ドライブ/チーム/設計");

  MetadataDb db(home.account_db_path("118020937151236541221"));
  db.exec("BEGIN");
  long count = 0;
  const std::string proto(96, '\x5a');
  const auto add = [&](const std::string& id, const std::string& title, bool folder,
                       std::optional<std::int64_t> parent) {
    ++count;
    return db.add({.id = id,
                   .title = title,
                   .is_folder = folder,
                   .parent = parent,
                   .is_tombstone = false,
                   .mime_type = folder ? "" : "application/pdf",
                   .proto = proto});
  };
  const std::int64_t my_drive = add("0ABenchMyDrive", to_nfd("マイドライブ"), true, std::nullopt);
  const std::int64_t team = add("0ABenchTeamDrive", "チーム", true, std::nullopt);
  add("1BenchTeamDesign", "設計", true, team);

  // The deep folder, stored decomposed; on disk composed.
  std::optional<std::int64_t> parent = my_drive;
  std::string on_disk = root1 + "/" + to_nfd("マイドライブ");
  for (int level = 1; level <= 20; ++level) {
    const std::string id = level == 20 ? "1BenchDeepFolder" : "1BenchDeep" + std::to_string(level);
    parent = add(id, to_nfd(_deep_name(level)), true, parent);
    on_disk += "/" + _deep_name(level);
  }
  std::filesystem::create_directories(on_disk);
  // The worst case: 64 levels, nothing on disk below the mount root.
  parent = std::nullopt;
  for (int level = 1; level <= 64; ++level) {
    const std::string id = level == 64 ? "1BenchWorstCase" : "1BenchWorst" + std::to_string(level);
    parent = add(id, to_nfd(_deep_name(level)), true, parent);
  }
  // The rest of a large account: folders of files under My Drive and the shared drive.
  std::int64_t folder = my_drive;
  std::string folder_on_disk;
  std::string last_file;
  // `add` counts the rows it adds.
  for (long i = 0;; ++i) {
    if (count >= total) break;
    if (i % 100 == 0) {
      const std::string title = "フォルダ " + std::to_string(i);
      folder = add("1BenchFolder" + std::to_string(i), title, true, i % 700 == 0 ? team : my_drive);
      folder_on_disk = (i % 700 == 0 ? root1 + "/共有ドライブ/チーム/"
                                     : root1 + "/" + to_nfd("マイドライブ") + "/") +
                       title;
    } else {
      last_file = folder_on_disk + "/ファイル " + std::to_string(i) + ".pdf";
      add("1BenchFile" + std::to_string(i), "ファイル " + std::to_string(i) + ".pdf", false,
          folder);
    }
  }
  db.exec("COMMIT");
  // A running client checkpoints as it goes: its -wal file stays small.
  db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  db.close();
  std::filesystem::create_directories(std::filesystem::path(last_file).parent_path());
  std::ofstream(last_file) << "";
  std::ofstream(dir + "/web-targets") << on_disk << "\n" << last_file << "\n";
  std::printf("%s\n", home.home().c_str());
  return 0;
}
