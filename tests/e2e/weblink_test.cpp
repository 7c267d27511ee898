// `vantrel --web PATH` through the built binaries: the address of each kind of item, the way
// back through `--print-only`, and the failures.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/metadata_fixture.h"
#include "support/testing.h"
#include "vantrel/options.h"
#include "vantrel/sys/text.h"
#include "vantrel/sys/unicode.h"

namespace vantrel::testing {
namespace {

const std::string kFolders = "https://drive.google.com/drive/folders/";
const std::string kFile = "https://drive.google.com/file/d/";
const std::string kMyDrive = "https://drive.google.com/drive/my-drive";

// Two accounts on one machine, as a Drive user's home holds them on `platform`:
//   account a (newest database), root A, "My Drive":
//     Projects/ 2024/ 報告書/, データ/ (stored composed; on disk decomposed on macOS),
//       ガイド/ (stored decomposed, on disk composed), plan.pdf, Notes.gdoc, Budget.gsheet,
//       Deck.gslides, Survey.gform, and a deleted "2024" beside the live one;
//     Archive/2024/ (the same name elsewhere); Gone/ (deleted in Drive, still on disk)
//     the shared drive Team/設計/, and a folder reached through a shortcut, with Inner/ in it
//   account b (older database), root B, "マイドライブ": 資料/議事録.txt.
class WebHome {
 public:
  explicit WebHome(sys::Platform platform)
      : platform_(platform),
        home_(tmp_ / "home", platform),
        a_(home_.add_mount("a@example.com")),
        b_(home_.add_mount("b@example.com", "マイドライブ")) {
    make_dirs(tmp_ / "cwd");
    build_tree(a_, {"My Drive/Projects/2024/" + disk("報告書") + "/",
                    "My Drive/Projects/" + disk("データ") + "/", "My Drive/Projects/ガイド/",
                    "My Drive/Projects/plan.pdf", "My Drive/Projects/Notes.gdoc",
                    "My Drive/Projects/Budget.gsheet", "My Drive/Projects/Deck.gslides",
                    "My Drive/Projects/Survey.gform", "My Drive/Projects/unsynced.txt",
                    "My Drive/Archive/2024/", "My Drive/Gone/", "Shared drives/Team/設計/",
                    ".shortcut-targets-by-id/1Linked/Inner/"});
    build_tree(b_, {"マイドライブ/資料/議事録.txt"});

    const std::string db_a = home_.account_db_path("118020937151236541221");
    {
      MetadataDb db(db_a);
      const std::int64_t my_drive = db.add_folder("0AMyDriveA", "My Drive");
      const std::int64_t projects = db.add_folder("1Projects", "Projects", my_drive);
      db.add({.id = "1Deleted2024", .title = "2024", .parent = projects, .is_tombstone = true});
      const std::int64_t year = db.add_folder("1Year2024", "2024", projects);
      db.add_folder("1Report", "報告書", year);
      db.add_folder("1Data", sys::to_nfc("データ"), projects);
      db.add_folder("1Guide", sys::to_nfd("ガイド"), projects);
      db.add_file("1PlanPdf", "plan.pdf", projects, "application/pdf");
      db.add_file("1NotesDoc", "Notes.gdoc", projects);
      db.add_file("1BudgetSheet", "Budget.gsheet", projects);
      db.add_file("1DeckSlides", "Deck.gslides", projects);
      db.add_file("1SurveyForm", "Survey.gform", projects);
      db.add_folder("1Archive2024", "2024", db.add_folder("1Archive", "Archive", my_drive));
      db.add({.id = "1Gone", .title = "Gone", .parent = my_drive, .is_tombstone = true});
      db.add_folder("1Design", "設計", db.add_folder("0ATeam", "Team"));
      db.add_folder("1Inner", "Inner", db.add_folder("1Linked", "Linked"));
    }
    const std::string db_b = home_.account_db_path("104499132578200911356");
    {
      MetadataDb db(db_b);
      const std::int64_t my_drive = db.add_folder("0AMyDriveB", "マイドライブ");
      db.add_file("1Minutes", "議事録.txt", db.add_folder("1Documents", "資料", my_drive));
    }
    set_mtime(db_a, 1700000200);
    set_mtime(db_b, 1700000100);
  }

  // A name as the file system of the platform keeps it: decomposed on macOS.
  std::string disk(const std::string& name) const {
    return platform_ == sys::Platform::macos ? sys::to_nfd(name) : name;
  }

  RunResult run(const std::string& binary, const std::vector<std::string>& args,
                const std::string& cwd = "") const {
    RunOptions options;
    options.env = home_.env();
    options.env["VANTREL_FAKE_LOG"] = log();
    options.cwd = cwd.empty() ? tmp_ / "cwd" : cwd;
    return run_binary(binary, args, options);
  }

  const std::string& a() const { return a_; }
  const std::string& b() const { return b_; }
  std::string tmp(const std::string& relative) const { return tmp_ / relative; }
  std::string log() const { return tmp_ / "fake.log"; }

 private:
  TempDir tmp_;
  sys::Platform platform_;
  DriveHome home_;
  std::string a_;
  std::string b_;
};

TEST(WebAddress, LeadsBackToThePathThroughPrintOnly) {
  if (on_windows()) GTEST_SKIP() << "the fixture names hold no drive letter";
  struct Case {
    std::string path;      // what --web is given
    std::string url;       // what it prints
    std::string back;      // what --print-only of that prints; "" where it cannot come back
    std::string cwd = "";  // a working folder for a relative path
  };
  for (const Binary& binary : kBinaries) {
    SCOPED_TRACE(binary.label);
    const WebHome home(binary.platform);
    const std::string a = home.a() + "/My Drive";
    const std::string projects = a + "/Projects";
    const Case kCases[] = {
        {a, kMyDrive, a},
        {projects, kFolders + "1Projects", projects},
        {projects + "/2024", kFolders + "1Year2024", projects + "/2024"},
        {projects + "/2024/" + home.disk("報告書"), kFolders + "1Report",
         projects + "/2024/" + home.disk("報告書")},
        {a + "/Archive/2024", kFolders + "1Archive2024", a + "/Archive/2024"},
        {projects + "/" + home.disk("データ"), kFolders + "1Data",
         projects + "/" + home.disk("データ")},
        {projects + "/ガイド", kFolders + "1Guide", projects + "/ガイド"},
        {projects + "/plan.pdf", kFile + "1PlanPdf/view", projects},
        {projects + "/Notes.gdoc", "https://docs.google.com/document/d/1NotesDoc/edit", projects},
        {projects + "/Budget.gsheet", "https://docs.google.com/spreadsheets/d/1BudgetSheet/edit",
         projects},
        {projects + "/Deck.gslides", "https://docs.google.com/presentation/d/1DeckSlides/edit",
         projects},
        {projects + "/Survey.gform", "https://docs.google.com/forms/d/1SurveyForm/edit", projects},
        {home.a() + "/Shared drives/Team", kFolders + "0ATeam", home.a() + "/Shared drives/Team"},
        {home.a() + "/Shared drives/Team/設計", kFolders + "1Design",
         home.a() + "/Shared drives/Team/設計"},
        {home.a() + "/.shortcut-targets-by-id/1Linked", kFolders + "1Linked",
         home.a() + "/.shortcut-targets-by-id/1Linked"},
        // Below a shortcut's target: the item hangs from the target.
        {home.a() + "/.shortcut-targets-by-id/1Linked/Inner", kFolders + "1Inner",
         home.a() + "/.shortcut-targets-by-id/1Linked/Inner"},
        {home.b() + "/マイドライブ/資料", kFolders + "1Documents", home.b() + "/マイドライブ/資料"},
        {home.b() + "/マイドライブ/資料/議事録.txt", kFile + "1Minutes/view",
         home.b() + "/マイドライブ/資料"},
        // The second account's My Drive: the address of My Drive would open the first's, so
        // the folder's own.
        {home.b() + "/マイドライブ", kFolders + "0AMyDriveB", home.b() + "/マイドライブ"},
        // Relative, with "." and "..", and with a trailing separator.
        {"2024/../plan.pdf", kFile + "1PlanPdf/view", projects, projects},
        {"./", kFolders + "1Projects", projects, projects},
        {"Projects/2024/", kFolders + "1Year2024", projects + "/2024", a},
    };
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.path);
      const RunResult web = home.run(binary.path, {"--web", c.path}, c.cwd);
      EXPECT_EQ(web.status, 0) << web.err;
      EXPECT_EQ(web.out, c.url + "\n");
      EXPECT_EQ(web.err, "");
      if (c.back.empty() || web.status != 0) continue;
      const RunResult back = home.run(binary.path, {"--print-only", c.url});
      EXPECT_EQ(back.status, 0) << back.err;
      EXPECT_EQ(back.out, c.back + "\n");
    }
    EXPECT_EQ(read_fake_log(home.log()), std::vector<FakeCall>{}) << "nothing is opened";
  }
}

// A run with `home`'s environment, in the folder "cwd" of `tmp`, the fake programs' log there.
RunResult run_at_home(const DriveHome& home, const TempDir& tmp, const std::string& binary,
                      const std::vector<std::string>& args) {
  RunOptions options;
  options.env = home.env();
  options.env["VANTREL_FAKE_LOG"] = tmp / "fake.log";
  options.cwd = tmp / "cwd";
  return run_binary(binary, args, options);
}

// A stream root whose virtual folders carry the names of the system's language: My Drive with
// Projects/report.pdf, the shared drives' folder with Team/設計, and the other computers'
// folder with Laptop, beside an English "Other computers/Laptop". The database keeps the
// names composed; on disk they are decomposed where `nfd` says so.
struct Localized {
  const char* label;
  std::string my_drive;
  std::string shared;
  std::string other;
  bool nfd;
};

class LocalizedHome {
 public:
  LocalizedHome(sys::Platform platform, const Localized& names)
      : nfd_(names.nfd || platform == sys::Platform::macos),
        home_(tmp_ / "home", platform),
        root_(home_.add_mount("a@example.com", disk(names.my_drive))) {
    make_dirs(tmp_ / "cwd");
    build_tree(root_, {disk(names.my_drive) + "/Projects/report.pdf",
                       disk(names.shared) + "/Team/" + disk("設計") + "/",
                       disk(names.other) + "/Laptop/", "Other computers/Laptop/"});
    MetadataDb db(home_.account_db_path("118020937151236541221"));
    const std::int64_t my_drive = db.add_folder("0AMyDrive", sys::to_nfc(names.my_drive));
    const std::int64_t projects = db.add_folder("1Projects", "Projects", my_drive);
    db.add_file("1Report", "report.pdf", projects, "application/pdf");
    db.add_folder("1Design", "設計", db.add_folder("0ATeam", "Team"));
  }

  std::string disk(const std::string& name) const {
    return nfd_ ? sys::to_nfd(name) : sys::to_nfc(name);
  }

  RunResult run(const std::string& binary, const std::vector<std::string>& args) const {
    return run_at_home(home_, tmp_, binary, args);
  }

  const std::string& root() const { return root_; }

 private:
  TempDir tmp_;
  bool nfd_;
  DriveHome home_;
  std::string root_;
};

TEST(WebAddress, LocalizedVirtualFoldersBothWays) {
  if (on_windows()) GTEST_SKIP() << "the fixture names hold no drive letter";
  const Localized kLanguages[] = {
      {"Portuguese", "Meu Drive", "Drives compartilhados", "その他のパソコン", false},
      {"Vietnamese, composed", "Drive của tôi", "Bộ nhớ dùng chung", "その他のパソコン", false},
      {"Vietnamese, decomposed", "Drive của tôi", "Bộ nhớ dùng chung", "その他のパソコン", true},
      {"Japanese, decomposed", "マイドライブ", "共有ドライブ", "その他のパソコン", true},
  };
  for (const Binary& binary : kBinaries) {
    SCOPED_TRACE(binary.label);
    for (const Localized& names : kLanguages) {
      SCOPED_TRACE(names.label);
      const LocalizedHome home(binary.platform, names);
      const std::string my_drive = home.root() + "/" + home.disk(names.my_drive);
      const std::string team = home.root() + "/" + home.disk(names.shared) + "/Team";
      struct Case {
        std::string path;  // what --web is given, and where --print-only of the address leads
        std::string url;
      };
      const Case kCases[] = {
          {my_drive, kMyDrive},
          {my_drive + "/Projects", kFolders + "1Projects"},
          {team, kFolders + "0ATeam"},
          {team + "/" + home.disk("設計"), kFolders + "1Design"},
      };
      for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        const RunResult web = home.run(binary.path, {"--web", c.path});
        EXPECT_EQ(web.status, 0) << web.err;
        EXPECT_EQ(web.out, c.url + "\n");
        const RunResult back = home.run(binary.path, {"--print-only", c.url});
        EXPECT_EQ(back.status, 0) << back.err;
        EXPECT_EQ(back.out, c.path + "\n");
      }
      // The other computers' folder answers as the English one does.
      const std::string english = home.root() + "/Other computers/Laptop";
      const std::string other = home.root() + "/" + home.disk(names.other) + "/Laptop";
      const RunResult expected = home.run(binary.path, {"--web", english});
      const RunResult found = home.run(binary.path, {"--web", other});
      EXPECT_EQ(found.status, expected.status);
      EXPECT_EQ(found.out, expected.out);
      std::string err = expected.err;
      if (const size_t at = err.find(english); at != std::string::npos) {
        err.replace(at, english.size(), other);
      }
      EXPECT_EQ(found.err, err);
    }
  }
}

// Paths whose item a looser reading of the databases would take from elsewhere: the same
// names in another account, in My Drive for a shared drive, a deleted exact item beside a
// live one elsewhere, a name stored in a mixed normal form, a folder in a shortcut's target
// named like the target.
class LookalikeHome {
 public:
  explicit LookalikeHome(sys::Platform platform)
      : home_(tmp_ / "home", platform),
        a_(home_.add_mount("a@example.com")),
        b_(home_.add_mount("b@example.com")) {
    make_dirs(tmp_ / "cwd");
    const std::string mixed = "Cafe\u0301 \u30AC";  // a decomposed é, a composed ガ
    build_tree(
        a_, {"My Drive/Colab Notebooks/", "My Drive/Team/report.pdf", "My Drive/Team/budget.xlsx",
             "My Drive/Old/Marketing/", "Shared drives/Team/report.pdf",
             "Shared drives/Team/budget.xlsx", "Shared drives/Marketing/",
             "My Drive/" + sys::to_nfd(mixed) + "/", ".shortcut-targets-by-id/1Linked/Linked/",
             ".shortcut-targets-by-id/1Linked/Child/", "My Drive/K.txt", "My Drive/a;b/",
             "My Drive/神社/"});
    build_tree(b_, {"My Drive/Colab Notebooks/", "My Drive/Only B/"});
    const std::string db_a = home_.account_db_path("118020937151236541221");
    {
      MetadataDb db(db_a);
      const std::int64_t my_drive = db.add_folder("0AMyDriveA", "My Drive");
      db.add_folder("1ColabA", "Colab Notebooks", my_drive);
      const std::int64_t team = db.add_folder("1MyTeam", "Team", my_drive);
      db.add_file("1MyReport", "report.pdf", team, "application/pdf");
      db.add_file("1MyBudget", "budget.xlsx", team);
      db.add_folder("1OldMarketing", "Marketing", db.add_folder("1Old", "Old", my_drive));
      db.add_folder("1Mixed", mixed, my_drive);
      // Stored with a code point whose every normal form is another one: KELVIN SIGN (K),
      // GREEK QUESTION MARK (;), a CJK compatibility ideograph (神).
      db.add_file("1Kelvin", "\u212A.txt", my_drive);
      db.add_folder("1Question", "a\u037Eb", my_drive);
      db.add_folder("1Shrine", "\uFA19社", my_drive);
      const std::int64_t shared = db.add_folder("0ATeam", "Team");
      db.add(
          {.id = "1DeletedBudget", .title = "budget.xlsx", .parent = shared, .is_tombstone = true});
      const std::int64_t linked = db.add_folder("1Linked", "Linked");
      db.add_folder("1Child", "Child", linked);
    }
    const std::string db_b = home_.account_db_path("104499132578200911356");
    {
      MetadataDb db(db_b);
      const std::int64_t my_drive = db.add_folder("0AMyDriveB", "My Drive");
      db.add_folder("1ColabB", "Colab Notebooks", my_drive);
      db.add_folder("1OnlyB", "Only B", my_drive);
    }
    set_mtime(db_a, 1700000200);
    set_mtime(db_b, 1700000100);
  }

  RunResult run(const std::string& binary, const std::vector<std::string>& args) const {
    return run_at_home(home_, tmp_, binary, args);
  }

  const std::string& a() const { return a_; }
  const std::string& b() const { return b_; }

 private:
  TempDir tmp_;
  DriveHome home_;
  std::string a_;
  std::string b_;
};

TEST(WebAddress, TheItemAtThePathOrNothing) {
  if (on_windows()) GTEST_SKIP() << "the fixture names hold no drive letter";
  const std::string unknown =
      "[S4] Drive のメタデータにこのパスが見つかりません。まだ同期（アップロード）されていない"
      "可能性があります: ";
  const std::string ambiguous =
      "[S3] このパスに当たる Drive の項目が複数のアカウントのメタデータにあり、このマウントが"
      "どのアカウントのものか決められないため、URL を出しません。候補: ";
  struct Case {
    std::string path;
    int status;
    std::string out;
    std::string err;
  };
  for (const Binary& binary : kBinaries) {
    SCOPED_TRACE(binary.label);
    const LookalikeHome home(binary.platform);
    const std::string a = home.a();
    const std::string colab_both = ambiguous + kFolders + "1ColabA " + kFolders + "1ColabB\n";
    const Case kCases[] = {
        // Both accounts hold the same path, and nothing on disk tells whose mount this is.
        {home.b() + "/My Drive/Colab Notebooks", 1, "", colab_both},
        {a + "/My Drive/Colab Notebooks", 1, "", colab_both},
        // Only one account has it: that one, from either mount's point of view.
        {home.b() + "/My Drive/Only B", 0, kFolders + "1OnlyB\n", ""},
        // A shared drive's path never takes My Drive's item of the same names.
        {a + "/Shared drives/Team/report.pdf", 1, "",
         unknown + a + "/Shared drives/Team/report.pdf\n"},
        {a + "/Shared drives/Team/budget.xlsx", 1, "",
         "[S8] このアイテムは削除済み、またはアクセスできません。\n"},
        {a + "/Shared drives/Marketing", 1, "", unknown + a + "/Shared drives/Marketing\n"},
        {a + "/Shared drives/Team", 0, kFolders + "0ATeam\n", ""},
        {a + "/My Drive/Team/report.pdf", 0, kFile + "1MyReport/view\n", ""},
        // Stored in a mixed normal form, decomposed on disk.
        {a + "/My Drive/" + sys::to_nfd("Cafe\u0301 \u30AC"), 0, kFolders + "1Mixed\n", ""},
        {a + "/My Drive/K.txt", 0, kFile + "1Kelvin/view\n", ""},
        {a + "/My Drive/a;b", 0, kFolders + "1Question\n", ""},
        {a + "/My Drive/神社", 0, kFolders + "1Shrine\n", ""},
        // In a shortcut's target: a folder named like the target is not the target.
        {a + "/.shortcut-targets-by-id/1Linked/Linked", 1, "",
         unknown + a + "/.shortcut-targets-by-id/1Linked/Linked\n"},
        {a + "/.shortcut-targets-by-id/1Linked/Child", 0, kFolders + "1Child\n", ""},
    };
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.path);
      const RunResult r = home.run(binary.path, {"--web", c.path, "--no-notify"});
      EXPECT_EQ(r.status, c.status) << r.err;
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err, c.err);
      if (r.status != 0) continue;
      // Every address printed leads back to the path (a file: its folder).
      const RunResult back = home.run(binary.path, {"--print-only", std::string(sys::trim(r.out))});
      const bool is_file = c.out.starts_with(kFile);
      EXPECT_EQ(back.out, (is_file ? c.path.substr(0, c.path.rfind('/')) : c.path) + "\n")
          << back.err;
    }
    // The same names found in one scan of the table for several paths.
    const RunResult several =
        home.run(binary.path, {"--web", a + "/My Drive/K.txt", a + "/My Drive/a;b",
                               a + "/My Drive/神社", home.b() + "/My Drive/Only B"});
    EXPECT_EQ(several.out, kFile + "1Kelvin/view\n" + kFolders + "1Question\n" + kFolders +
                               "1Shrine\n" + kFolders + "1OnlyB\n")
        << several.err;
  }
}

// A chain of 20 Japanese names, each with a composed and a decomposed form, stored in one
// form and on disk in the other: the address opens the item itself, and the item's path gives
// the address back; with the item missing on disk, the fallback opens its folder above.
TEST(WebAddress, DeepChainInTheOtherNormalForm) {
  if (on_windows()) GTEST_SKIP() << "the fixture names hold no drive letter";
  const std::string fallback_note =
      "[note] 対象は未同期の可能性があるため、存在する親フォルダを開きます。\n";
  struct Case {
    const char* label;
    std::string (*stored)(std::string_view);
    std::string (*on_disk)(std::string_view);
  };
  const Case kCases[] = {
      {"stored decomposed, composed on disk", sys::to_nfd, sys::to_nfc},
      {"stored composed, decomposed on disk", sys::to_nfc, sys::to_nfd},
  };
  for (const Binary& binary : kBinaries) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(binary.label) + ", " + c.label);
      TempDir tmp;
      DriveHome home(tmp / "home", binary.platform);
      const std::string root = home.add_mount("a@example.com");
      std::string folder = root + "/My Drive";
      std::string parent;
      {
        MetadataDb db(home.account_db_path("118020937151236541221"));
        std::int64_t id = db.add_folder("0AMyDrive", "My Drive");
        for (int level = 1; level <= 20; ++level) {
          const std::string name = std::string(level % 2 == 0 ? "ドキュメント" : "ガイド") + "第" +
                                   std::to_string(level) + "部";
          id = db.add_folder(level == 20 ? "1DeepItem" : "1Deep" + std::to_string(level),
                             c.stored(name), id);
          parent = folder;
          folder += "/" + c.on_disk(name);
        }
        db.add_folder("1DeepMissing", c.stored("ガイド"), id);
      }
      make_dirs(folder);
      RunOptions options;
      options.env = home.env();
      options.cwd = tmp.path();
      const RunResult forward =
          run_binary(binary.path, {"--print-only", kFolders + "1DeepItem"}, options);
      EXPECT_EQ(forward.status, 0) << forward.err;
      EXPECT_EQ(forward.out, folder + "\n");
      EXPECT_EQ(forward.err, "");
      const RunResult web = run_binary(binary.path, {"--web", folder}, options);
      EXPECT_EQ(web.status, 0) << web.err;
      EXPECT_EQ(web.out, kFolders + "1DeepItem\n");
      EXPECT_EQ(web.err, "");
      const RunResult up = run_binary(binary.path, {"--web", parent}, options);
      EXPECT_EQ(up.out, kFolders + "1Deep19\n") << up.err;
      const RunResult missing =
          run_binary(binary.path, {"--print-only", kFolders + "1DeepMissing"}, options);
      EXPECT_EQ(missing.status, 0) << missing.err;
      EXPECT_EQ(missing.out, folder + "\n");
      EXPECT_EQ(missing.err, fallback_note);
    }
  }
}

TEST(WebAddress, MacosTiesTheMountToItsAccountThroughAnAttributeAbove) {
  const LookalikeHome home(sys::Platform::macos);
  const std::string name = "user.com.google.drivefs.item-id#S";
  const std::string my_drive_b = home.b() + "/My Drive";
  ASSERT_EQ(::setxattr(my_drive_b.c_str(), name.c_str(), "0AMyDriveB", 10, 0), 0);
  const RunResult r = home.run(kVantrelSimMacos, {"--web", my_drive_b + "/Colab Notebooks"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kFolders + "1ColabB\n");
  // The first mount has no such attribute: still both.
  const RunResult first =
      home.run(kVantrelSimMacos, {"--web", home.a() + "/My Drive/Colab Notebooks"});
  EXPECT_EQ(first.status, 1);
  EXPECT_TRUE(first.err.starts_with("[S3] ")) << first.err;
}

TEST(WebAddress, MacosAsksTheItemIdAttributeFirst) {
  const WebHome home(sys::Platform::macos);
  const std::string projects = home.a() + "/My Drive/Projects";
  build_tree(projects, {"FromAttribute/", "Sheet.gsheet", "Blank/"});
  const auto tag = [](const std::string& path, const std::string& value) {
    const std::string name = "user.com.google.drivefs.item-id#S";
    ASSERT_EQ(::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0), 0) << path;
  };
  tag(projects + "/FromAttribute", "1AttrFolder");
  tag(projects + "/Sheet.gsheet", "1AttrSheet\n");
  tag(projects + "/plan.pdf", "1AttrPlan");
  tag(projects + "/Blank", "");
  tag(projects + "/2024", "not an id");
  tag(home.a() + "/My Drive", "0AAttrMyDrive");
  struct Case {
    std::string path;
    std::string out;
  };
  const Case kCases[] = {
      {projects + "/FromAttribute", kFolders + "1AttrFolder\n"},
      {projects + "/Sheet.gsheet", "https://docs.google.com/spreadsheets/d/1AttrSheet/edit\n"},
      // The attribute comes before the databases.
      {projects + "/plan.pdf", kFile + "1AttrPlan/view\n"},
      // No id in it: the databases answer.
      {projects + "/2024", kFolders + "1Year2024\n"},
      {home.a() + "/My Drive", kMyDrive + "\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    const RunResult r = home.run(kVantrelSimMacos, {"--web", c.path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  // An empty attribute is no id, and no database knows the folder.
  const RunResult blank = home.run(kVantrelSimMacos, {"--web", projects + "/Blank"});
  EXPECT_EQ(blank.status, 1);
  EXPECT_TRUE(blank.err.starts_with("[S4] ")) << blank.err;
  // Elsewhere the attribute is not asked.
  const WebHome linux_home(sys::Platform::other);
  tag(linux_home.a() + "/My Drive/Projects/plan.pdf", "1AttrPlan");
  const RunResult native =
      linux_home.run(kVantrel, {"--web", linux_home.a() + "/My Drive/Projects/plan.pdf"});
  EXPECT_EQ(native.out, kFile + "1PlanPdf/view\n");
}

TEST(WebAddress, ResolvesLinksInThePathFirst) {
  if (!symlinks_available()) GTEST_SKIP() << "needs symbolic links";
  const WebHome home(sys::Platform::other);
  const std::string projects = home.a() + "/My Drive/Projects";
  make_symlink(projects, home.tmp("projects-link"));
  make_symlink(projects + "/plan.pdf", home.tmp("cwd/plan-link.pdf"));
  make_symlink(home.tmp("cwd"), projects + "/outside-link");
  struct Case {
    std::string path;
    int status;
    std::string out;
  };
  const Case kCases[] = {
      {home.tmp("projects-link"), 0, kFolders + "1Projects\n"},
      {home.tmp("projects-link/2024"), 0, kFolders + "1Year2024\n"},
      // The link's own name is no item: the target's is.
      {"plan-link.pdf", 0, kFile + "1PlanPdf/view\n"},
      // A link inside the mount leading out of it.
      {projects + "/outside-link", 1, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    const RunResult r = home.run(kVantrel, {"--web", c.path});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

// Several paths: one address a line in the order given, each failure on its own line naming
// its path, the others printed all the same.
TEST(WebAddress, SeveralPathsOneLineEach) {
  if (on_windows()) GTEST_SKIP() << "the fixture names hold no drive letter";
  for (const Binary& binary : kBinaries) {
    SCOPED_TRACE(binary.label);
    const WebHome home(binary.platform);
    const std::string projects = home.a() + "/My Drive/Projects";
    // Names met more than once, beside a deleted item, in both normal forms, in two accounts:
    // each line as the path's own run gives it.
    const std::vector<std::string> good = {projects + "/plan.pdf",
                                           home.b() + "/マイドライブ/資料",
                                           projects,
                                           home.a() + "/My Drive",
                                           projects + "/2024",
                                           home.a() + "/My Drive/Archive/2024",
                                           projects + "/" + home.disk("データ"),
                                           projects + "/ガイド",
                                           home.b() + "/マイドライブ/資料/議事録.txt"};
    std::vector<std::string> args = {"--web"};
    args.insert(args.end(), good.begin(), good.end());
    const RunResult all = home.run(binary.path, args);
    EXPECT_EQ(all.status, 0) << all.err;
    std::string expected;
    for (const std::string& path : good) {
      const RunResult one = home.run(binary.path, {"--web", path});
      EXPECT_EQ(one.status, 0) << one.err;
      expected += one.out;
    }
    EXPECT_EQ(all.out, expected);
    EXPECT_EQ(all.err, "");

    const std::string missing = projects + "/none";
    const std::string gone = home.a() + "/My Drive/Gone";
    const std::string outside = home.tmp("cwd");
    const RunResult mixed = home.run(
        binary.path, {"--web", missing, good[0], gone, "plan.pdf", outside, good[2]}, projects);
    EXPECT_EQ(mixed.status, 1);
    EXPECT_EQ(mixed.out,
              kFile + "1PlanPdf/view\n" + kFile + "1PlanPdf/view\n" + kFolders + "1Projects\n");
    EXPECT_EQ(mixed.err,
              "[S4] " + missing + ": パスが見つかりません: " + missing + "\n" + "[S8] " + gone +
                  ": このアイテムは削除済み、またはアクセスできません。\n" + "[S2] " + outside +
                  ": Google Drive for Desktop のマウントの外にあるパスです: " + outside + "\n");
  }
}

TEST(WebAddress, BadInputFailsWithOneLineAndStatus1) {
  if (on_windows()) GTEST_SKIP() << "names with control characters and invalid UTF-8";
  const WebHome home(sys::Platform::other);
  const std::string projects = home.a() + "/My Drive/Projects";
  make_dirs(projects + "/bad\x01name");
  make_dirs(projects + "/bad\xFFname");
  make_dirs(home.tmp("home/elsewhere"));
  make_symlink(projects + "/bad\x01name", home.tmp("cwd/clean-link"));
  const std::string bad_text = "[S10] パスに制御文字または不正な UTF-8 が含まれています。\n";
  struct Case {
    std::string path;
    std::string err;
  };
  const Case kCases[] = {
      {projects + "/missing", "[S4] パスが見つかりません: " + projects + "/missing\n"},
      {"", "[S4] パスが見つかりません: \n"},
      {home.tmp("home/elsewhere"), "[S2] Google Drive for Desktop のマウントの外にあるパスです: " +
                                       home.tmp("home/elsewhere") + "\n"},
      {projects + "/unsynced.txt",
       "[S4] Drive のメタデータにこのパスが見つかりません。まだ同期（アップロード）されていない"
       "可能性があります: " +
           projects + "/unsynced.txt\n"},
      {home.a() + "/My Drive/Gone", "[S8] このアイテムは削除済み、またはアクセスできません。\n"},
      {projects + "/bad\x01name", bad_text},
      {projects + "/bad\xFFname", bad_text},
      {"clean-link", bad_text},
      {home.a(),
       "[S1] Drive のアイテムではないフォルダです（マウントのルート、またはショートカットの置き場）"
       ": " +
           home.a() + "\n"},
      {home.a() + "/.shortcut-targets-by-id",
       "[S1] Drive のアイテムではないフォルダです（マウントのルート、またはショートカットの置き場）"
       ": " +
           home.a() + "/.shortcut-targets-by-id\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    const RunResult r = home.run(kVantrel, {"--web", c.path, "--no-notify"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(read_fake_log(home.log()), std::vector<FakeCall>{});
}

TEST(WebAddress, DatabasesThatCannotBeReadOrAreMissing) {
  struct Case {
    const char* label;
    std::vector<std::string> databases;  // contents of each account's database file
    std::string err;
  };
  const Case kCases[] = {
      {"every database unreadable",
       {"not a database", "neither"},
       "[S9] Drive メタデータを読めませんでした（Drive 再起動後に再試行）: file is not a "
       "database\n"},
      {"no database at all",
       {},
       "[S4] Drive のメタデータにこのパスが見つかりません。まだ同期（アップロード）されていない"
       "可能性があります: {P}\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    TempDir tmp;
    DriveHome home(tmp / "home", sys::Platform::other);
    const std::string path = home.add_mount("a@example.com") + "/My Drive/Projects";
    make_dirs(path);
    int account = 0;
    for (const std::string& content : c.databases) {
      write_file(home.account_db_path("10000000000000000000" + std::to_string(account++)),
                 content + std::string(200, '.'));
    }
    RunOptions options;
    options.env = home.env();
    const RunResult r = run_binary(kVantrel, {"--web", path}, options);
    std::string err = c.err;
    if (const size_t at = err.find("{P}"); at != std::string::npos) err.replace(at, 3, path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, err);
  }
}

TEST(WebAddress, NoMountAtAllIsS2) {
  TempDir tmp;
  make_dirs(tmp / "home/folder");
  RunOptions options;
  options.env = {{"HOME", tmp / "home"}, {"PATH", fake_path()}};
  const RunResult r = run_binary(kVantrel, {"--web", tmp / "home/folder"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.err,
      "[S2] Google Drive for Desktop のマウントが見つかりません。 インストールとサインインを確認"
      "してください: https://www.google.com/drive/download/\n");
}

// Every other argument is one more path: an address among them is a path that fails.
TEST(WebAddress, TakesNoOpenChoiceNorPaste) {
  const std::string usage = cli::build_parser().usage() + "\n";
  const std::vector<std::vector<std::string>> kCases = {
      {"--web", ".", "--open", "none"},
      {"--web", ".", "--paste"},
      {"--open=files", "--we", "."},
      {"--web"},
  };
  TempDir tmp;
  for (const std::vector<std::string>& args : kCases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    RunOptions options;
    options.env = {{"HOME", tmp.path()}, {"PATH", fake_path()}};
    options.cwd = tmp.path();
    const RunResult r = run_binary(kVantrel, args, options);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with(usage + "vantrel: error: ")) << r.err;
  }
}

}  // namespace
}  // namespace vantrel::testing
