// `--doctor` on each platform's binary: a home set up as the Drive client and our installers
// leave it gives a report of OKs and status 0; each piece taken away in turn gives its own
// line, and status 1 only for the essential ones. The report starts no program.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/metadata_fixture.h"
#include "support/testing.h"
#include "support/xattr_fixture.h"
#include "vantrel/resolve/footprint.h"

namespace vantrel::testing {
namespace {

// The account folder name for the database; the expected report lines repeat it, so the two must
// stay equal.
const std::string kAccount = "111111111111111111111";
// VANTREL_VERSION is joined to the literals around it at compile time, so it has to expand to a
// string literal. This is the report's first line, before the platform label in brackets.
const std::string kHeading = "vantrel " VANTREL_VERSION " の設定の診断";

// Replaces every occurrence of `from`. The next search starts after the inserted text, so a `to`
// that contains `from` is not expanded again. Example: replace("aa", "a", "ba") first gives "baa",
// then a search from 2 gives "baba", then a search from 4 finds nothing.
std::string replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The Chromium-family manifest as the installers write it, naming `host`.
std::string chromium_manifest(const std::string& host) {
  // Reads the template from the source tree on each call and puts `host` in place of its
  // placeholder. The cases that damage the manifest start again from this same text.
  return replace(
      read_file(std::string(VANTREL_SOURCE_DIR) + "/packaging/browser-host/chromium.json.in"),
      "@VANTREL_HOST_PATH@", host);
}

// A home with everything in place for `platform`: one mount root, one metadata database, the
// fake programs the openers need (and nothing else) on PATH, the link's handler and Chrome
// with the host's manifest where the platform's installer puts them (not on Windows, whose
// registry the simulated build cannot read), and on macOS the item-id attribute.
class DoctorHome {
 public:
  // The member initialisers depend on declaration order. tmp_ is declared before home_, so the
  // TempDir exists when home_ is built under it. root_ comes after home_, because add_mount needs
  // the home.
  DoctorHome(sys::Platform platform, std::string binary, const std::string& host)
      : platform_(platform),
        binary_(std::move(binary)),
        home_(tmp_ / "home", platform),
        root_(home_.add_mount("a@example.com")) {
    // One account with only the My Drive root folder. Its id is the same one set_item_id later
    // writes as the attribute.
    MetadataDb db(home_.account_db_path(kAccount));
    db.add_folder("0AMyDriveRoot", "My Drive");
    // Closed before the path is taken and before any run of the binary opens the file.
    db.close();
    db_ = db.path();
    // Native (Platform::other) and Windows both get fake programs. Only macOS and the native
    // branch also get a link handler and a Chrome manifest. On Windows those live in the registry,
    // so the healthy Windows report expects a warning for the handler and lists Chrome among the
    // unchecked browsers.
    if (platform == sys::Platform::macos) {
      make_fake_bin(bin(), {"open", "osascript", "pbcopy"});
      write_file(home() + "/Applications/Vantrel.app/Contents/Info.plist",
                 read_file(std::string(VANTREL_SOURCE_DIR) + "/packaging/macos/Info.plist"));
      write_file(chrome_manifest(), chromium_manifest(host));
    } else if (platform == sys::Platform::windows) {
      make_fake_bin(bin(), {"explorer", "wt"});
    } else {
      make_fake_bin(bin(), {"xdg-open", "x-terminal-emulator", "notify-send"});
      // The packaged entry's Exec is pointed at the built link program, so the report shows the
      // path that {link} stands for.
      write_file(desktop_entry(), replace(read_file(std::string(VANTREL_SOURCE_DIR) +
                                                    "/packaging/linux/vantrel.desktop"),
                                          "Exec=vantrel-link", "Exec=" + kVantrelLink));
      // This cache line is how the scheme is found to belong to vantrel.desktop. The "no desktop
      // database entry" case removes it.
      write_file(applications() + "/mimeinfo.cache",
                 "[MIME Cache]\nx-scheme-handler/vantrel=vantrel.desktop;\n");
      write_file(chrome_manifest(), chromium_manifest(host));
    }
  }

  // The environment holds only these variables plus `session`. Because PATH is only the fake bin,
  // the doctor finds exactly the programs put there. Any fake that is started writes to
  // VANTREL_FAKE_LOG, which every test expects to stay empty.
  RunResult run(const std::map<std::string, std::string>& session = {}) const {
    RunOptions options;
    options.env = {{"HOME", home()},
                   {"PATH", bin()},
                   {"VANTREL_FAKE_LOG", log()},
                   // The machine's own desktop database and mimeapps.list stay out of it.
                   {"XDG_DATA_DIRS", tmp_ / "no-data"},
                   {"XDG_CONFIG_DIRS", tmp_ / "no-config"}};
    // Session entries are added last, so they can add or override variables. An example is
    // WAYLAND_DISPLAY or DISPLAY in the clipboard test. Without them no display is set, and the
    // healthy native report says the clipboard was not checked.
    for (const auto& [name, value] : session) options.env[name] = value;
    options.cwd = tmp_.path();
    return run_binary(binary_, {"--doctor"}, options);
  }

  // `text` with {home}, {root}, {db}, {bin}, {link} and {host} filled in.
  std::string filled(std::string text, const std::string& host) const {
    text = replace(text, "{home}", home());
    text = replace(text, "{root}", root_);
    text = replace(text, "{db}", db_);
    text = replace(text, "{bin}", bin());
    text = replace(text, "{link}", kVantrelLink);
    return replace(text, "{host}", host);
  }

  sys::Platform platform() const { return platform_; }
  const std::string& home() const { return home_.home(); }
  const std::string& root() const { return root_; }
  const std::string& db() const { return db_; }
  // The fake bin and the log sit in the temporary folder, outside the home that the doctor
  // inspects.
  std::string bin() const { return tmp_ / "bin"; }
  std::string log() const { return tmp_ / "fake.log"; }
  std::string applications() const { return home() + "/.local/share/applications"; }
  std::string desktop_entry() const { return applications() + "/vantrel.desktop"; }
  // The per-user Chrome folder on each platform. On Windows it only decides whether Chrome counts
  // as installed, because the manifest itself is looked up in the registry.
  std::string chrome_folder() const {
    return home() +
           (platform_ == sys::Platform::macos     ? "/Library/Application Support/Google/Chrome"
            : platform_ == sys::Platform::windows ? "/AppData/Local/Google/Chrome/User Data"
                                                  : "/.config/google-chrome");
  }
  std::string chrome_manifest() const {
    return chrome_folder() + "/NativeMessagingHosts/dev.vantrel.host.json";
  }

 private:
  // Members are destroyed in reverse order, so tmp_, which owns every file here, outlives home_.
  sys::Platform platform_;
  std::string binary_;
  TempDir tmp_;
  DriveHome home_;
  // The mount path from add_mount; {root} in the expected text.
  std::string root_;
  // The database file's path; {db} in the expected text. drivefs_of derives the DriveFS folder
  // from it.
  std::string db_;
};

// One platform build under test, together with the browser host that its Chrome manifest names.
struct Variant {
  const char* name;
  sys::Platform platform;
  std::string binary;
  std::string host;
};

// The first test indexes kExpected by position here, so both arrays must keep this order: native,
// macos, windows.
const Variant kVariants[] = {
    {"native", sys::Platform::other, kVantrel, kBrowserHost},
    {"macos", sys::Platform::macos, kVantrelSimMacos, kBrowserHostSimMacos},
    {"windows", sys::Platform::windows, kVantrelSimWindows, kBrowserHostSimWindows},
};

// macOS: the item-id attribute on the My Drive folder, as the client sets it. False when the
// file system here keeps no attributes: the macOS runs are then left out (a failure under CI),
// the others still run.
bool set_item_id(const DoctorHome& home) {
  // xattrs_refused returns a non-empty explanation when attributes cannot be set under the root.
  // Outside CI the macOS run is then skipped without a failure.
  if (const std::string problem = xattrs_refused(home.root()); !problem.empty()) {
    if (in_ci()) ADD_FAILURE() << problem;
    return false;
  }
  // EXPECT rather than ASSERT, so a failed set still returns true. The run then goes ahead and the
  // report comparison shows the difference.
  EXPECT_EQ(set_xattr(home.root() + "/My Drive", resolve::XATTR_ITEM_ID, "0AMyDriveRoot"), 0);
  return true;
}

TEST(Doctor, HealthySetupIsAllOkOnEachPlatform) {
  // The database line is the same on all three platforms, because every home has the same freshly
  // written database.
  const std::string kFresh = "メタデータ DB（" + kAccount + "）: OK（{db}、最終更新 1 分以内）\n";
  const std::string kSkipped =
      "拡張機能のホスト: インストールされていないので確かめていないブラウザ: ";
  const std::string kAllOk = "結果: 問題は見つかりませんでした。\n";
  // Whole reports in kVariants order, with placeholders filled per home. Windows has a single
  // warning, yet the test still expects status 0: warnings do not change the exit status.
  const std::string kExpected[] = {
      // native
      kHeading + "（Linux など）\n" +
          "Drive のマウント: OK（{root}、ストリーミング、既定の場所）\n" + kFresh +
          "リンク（vantrel:）を開くアプリ: OK（vantrel.desktop: {home}/.local/share/applications/"
          "vantrel.desktop → {link}）\n"
          "拡張機能のホスト（Chrome）: OK（{home}/.config/google-chrome/NativeMessagingHosts/"
          "dev.vantrel.host.json → {host}）\n" +
          kSkipped + "Chromium、Edge、Brave、Firefox\n" +
          "フォルダを開くプログラム（xdg-open）: OK（{bin}/xdg-open）\n"
          "ターミナル: OK（{bin}/x-terminal-emulator）\n"
          "クリップボード: 画面のセッションがないので確かめていません（--copy と --paste "
          "は画面のあるセッションで使えます）\n"
          "通知（notify-send）: OK（{bin}/notify-send）\n" +
          kAllOk,
      // macos
      kHeading + "（macOS）\n" +
          "Drive のマウント: OK（{root}、ストリーミング、既定の場所: "
          "{home}/Library/CloudStorage/GoogleDrive-*）\n" +
          kFresh +
          "アイテム ID の拡張属性: OK（{root}/My Drive）\n"
          "リンク（vantrel:）を開くアプリ: OK（{home}/Applications/Vantrel.app）\n"
          "拡張機能のホスト（Chrome）: OK（{home}/Library/Application Support/Google/Chrome/"
          "NativeMessagingHosts/dev.vantrel.host.json → {host}）\n" +
          kSkipped + "Chromium、Edge、Brave、Firefox\n" +
          "フォルダを開くプログラム（open）: OK（{bin}/open）\n"
          "osascript: OK（{bin}/osascript）\n"
          "クリップボード（pbcopy）: OK（{bin}/pbcopy）\n"
          "ターミナル: OK（ターミナル。オートメーションの許可は、初めて開くときに macOS "
          "が尋ねます）\n" +
          kAllOk,
      // windows: the simulated build reads no registry, so the link's handler is missing.
      kHeading + "（Windows）\n" + "Drive のマウント: OK（{root}、ストリーミング、既定の場所）\n" +
          kFresh +
          "リンク（vantrel:）を開くアプリ: ［注意］登録されていません（HKCU と HKLM の "
          "Software\\Classes\\vantrel\\shell\\open\\command がありません）。インストーラ（MSI）か "
          "install.ps1 でインストールし直してください\n" +
          kSkipped + "Chrome、Chromium、Edge、Brave、Firefox\n" +
          "フォルダを開くプログラム（explorer）: OK（{bin}/explorer）\n"
          "ターミナル: OK（Windows Terminal: {bin}/wt）\n"
          "結果: 注意 1 件。vantrel は使えますが、［注意］の機能は動きません。\n",
  };
  // Each variant gets a home of its own, so nothing carries over between platforms.
  for (size_t i = 0; i < std::size(kVariants); ++i) {
    const Variant& v = kVariants[i];
    SCOPED_TRACE(v.name);
    const DoctorHome home(v.platform, v.binary, v.host);
    // Without the attribute the macOS report would differ, so that variant is skipped instead of
    // compared.
    if (v.platform == sys::Platform::macos && !set_item_id(home)) continue;
    const RunResult run = home.run();
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, home.filled(kExpected[i], v.host));
    EXPECT_EQ(run.err, "");
    // Nothing was started: no fake program wrote its log.
    EXPECT_EQ(read_file(home.log()), "");
  }
}

// Which variants a case applies to.
enum Which : unsigned {
  kNative = 1,
  kMacos = 2,
  kWindows = 4,
  kClient = kMacos | kWindows,
  kAll = 7
};

// Every platform other than macOS and Windows maps to kNative, including Platform::other.
unsigned which_of(sys::Platform platform) {
  return platform == sys::Platform::macos     ? kMacos
         : platform == sys::Platform::windows ? kWindows
                                              : kNative;
}

// The DriveFS folder holding the home's database.
std::string drivefs_of(const DoctorHome& home) {
  const std::string account = home.db().substr(0, home.db().rfind('/'));
  return account.substr(0, account.rfind('/'));
}

// A Linux desktop entry for the scheme whose program is `exec`.
std::string desktop_entry_running(const std::string& exec) {
  return "[Desktop Entry]\nType=Application\nName=X\nExec=" + exec +
         " %u\nMimeType=x-scheme-handler/vantrel;\n";
}

TEST(Doctor, EachMissingPieceHasItsLineAndOnlyEssentialOnesFail) {
  // status 1 means essential and 0 means a warning. -1 means essential only where the Drive client
  // exists (not Platform::other); the {severity} in such a line is filled to match.
  struct Case {
    const char* name;
    unsigned variants;
    void (*take_away)(const DoctorHome&);
    std::string line;  // the start of the line that reports it ({home}, {root}, ... filled in)
    int status;
  };
  // One name can appear in two cases with different masks, because the reported text differs by
  // platform. Each line is a prefix of the reported line, so it may stop before the details the
  // test does not pin down.
  const Case kCases[] = {
      // The mount.
      {"no mount", kNative | kWindows, [](const DoctorHome& h) { remove_all(h.root()); },
       "Drive のマウント: ［要対応］見つかりません（探した場所: {home}/Google Drive、{home}/My "
       "Drive",
       1},
      {"no mount", kMacos, [](const DoctorHome& h) { remove_all(h.root()); },
       "Drive のマウント: ［要対応］見つかりません（探した場所: {home}/Library/CloudStorage/"
       "GoogleDrive-*、{home}/GoogleDrive、{home}/Volumes/GoogleDrive*、{home}/Google Drive、"
       "{home}/My Drive）。Google Drive for Desktop をインストールして起動し、"
       "サインインしてください: https://www.google.com/drive/download/",
       1},
      // The metadata databases: essential where the client exists.
      {"no database", kClient, [](const DoctorHome& h) { remove_all(drivefs_of(h)); },
       "メタデータ DB: ［要対応］見つかりません（探した場所: ", 1},
      {"database that is no database", kClient,
       [](const DoctorHome& h) {
         // The -wal and -shm files are removed first, so only the overwritten main file is left
         // beside the account.
         remove_all(h.db() + "-wal");
         remove_all(h.db() + "-shm");
         write_file(h.db(), std::string(4096, 'x'));
       },
       "メタデータ DB（" + kAccount + "）: ［要対応］読めません（{db}: file is not a database）。",
       1},
      {"database that is no database", kNative,
       [](const DoctorHome& h) {
         // The same damage as the client case above, but on Linux it counts only as a warning.
         remove_all(h.db() + "-wal");
         remove_all(h.db() + "-shm");
         write_file(h.db(), std::string(4096, 'x'));
       },
       "メタデータ DB（" + kAccount + "）: ［注意］読めません（", 0},
      {"database without a column and a table", kAll,
       [](const DoctorHome& h) {
         // The tables are altered in place, so the file still opens as a database and the doctor
         // reports what it lacks instead of an unreadable file. On native the result is a warning
         // with status 0; on macOS and Windows it is essential with status 1.
         MetadataDb db(h.db());
         db.exec(
             "ALTER TABLE items RENAME COLUMN local_title TO title; DROP TABLE stable_parents;");
         db.close();
       },
       "メタデータ DB（" + kAccount +
           "）: ［{severity}］このバージョンの vantrel が読む形式ではありません（ないもの: "
           "items.local_title、表 stable_parents）。",
       -1},
      {"an unreadable database beside a readable one", kClient,
       [](const DoctorHome& h) {
         // A second account folder with an unreadable file. The good account stays readable, and
         // the expected status is 0 even where the client exists.
         write_file(drivefs_of(h) + "/222222222222222222222/metadata_sqlite_db",
                    std::string(4096, 'x'));
       },
       "メタデータ DB（222222222222222222222）: ［注意］読めません（", 0},
      // macOS: the attribute.
      {"no item-id attribute", kMacos,
       [](const DoctorHome& h) {
         // Recreating the folder drops the attribute that set_item_id wrote earlier.
         remove_all(h.root() + "/My Drive");
         make_dirs(h.root() + "/My Drive");
       },
       "アイテム ID の拡張属性: ［注意］{root}/My Drive の com.google.drivefs.item-id#S "
       "を読めません（属性がありません）。",
       0},
      // The link's handler.
      {"no desktop database entry", kNative,
       [](const DoctorHome& h) { remove_all(h.applications() + "/mimeinfo.cache"); },
       "リンク（vantrel:）を開くアプリ: ［注意］登録されていません（x-scheme-handler/vantrel "
       "を扱うアプリがありません。",
       0},
      {"no desktop entry", kNative, [](const DoctorHome& h) { remove_all(h.desktop_entry()); },
       "リンク（vantrel:）を開くアプリ: ［注意］vantrel.desktop "
       "が登録されていますが、そのファイルがありません",
       0},
      {"desktop entry's program missing", kNative,
       [](const DoctorHome& h) {
         // An Exec program path that does not exist. The entry is otherwise valid for the scheme.
         write_file(h.desktop_entry(), desktop_entry_running("/nonexistent/vantrel-link --"));
       },
       "リンク（vantrel:）を開くアプリ: ［注意］vantrel.desktop（{home}/.local/share/applications/"
       "vantrel.desktop）の起動するプログラム /nonexistent/vantrel-link が見つかりません。",
       0},
      {"another application chosen in mimeapps.list", kNative,
       [](const DoctorHome& h) {
         // The user's mimeapps.list picks other.desktop. That entry exists and runs a present
         // program, so only the choice of application is wrong.
         write_file(h.home() + "/.config/mimeapps.list",
                    "[Default Applications]\nx-scheme-handler/vantrel=other.desktop;\n");
         write_file(h.applications() + "/other.desktop", desktop_entry_running("xdg-open"));
       },
       "リンク（vantrel:）を開くアプリ: ［注意］別のアプリ other.desktop（", 0},
      // mimeapps.list and the desktop database are read whole, however long, or reported.
      {"another application chosen past the first MiB of mimeapps.list", kNative,
       [](const DoctorHome& h) {
         // 3u << 19 is 1,572,864 bytes (1.5 MiB). The loop fills at least that much before the
         // vantrel line, so that line lies past the first MiB.
         std::string list = "[Default Applications]\n";
         while (list.size() < (3u << 19)) list += "x-scheme-handler/other=other.desktop;\n";
         write_file(h.home() + "/.config/mimeapps.list",
                    list + "x-scheme-handler/vantrel=other.desktop;\n");
         write_file(h.applications() + "/other.desktop", desktop_entry_running("xdg-open"));
       },
       "リンク（vantrel:）を開くアプリ: ［注意］別のアプリ other.desktop（", 0},
      {"mimeapps.list that cannot be read", kNative,
       [](const DoctorHome& h) { make_dirs(h.home() + "/.config/mimeapps.list"); },
       "リンク（vantrel:）を開くアプリ: ［注意］{home}/.config/mimeapps.list を読めません（通常の"
       "ファイルでないか、読む権限がないか、64 MiB を超えています）。このファイルの設定で開くアプリ"
       "が決まるため、確かめられません。",
       0},
      {"no applet", kMacos,
       [](const DoctorHome& h) { remove_all(h.home() + "/Applications/Vantrel.app"); },
       "リンク（vantrel:）を開くアプリ: ［注意］Vantrel.app "
       "がありません（{home}/Applications/Vantrel.app）。",
       0},
      {"applet without the scheme", kMacos,
       [](const DoctorHome& h) {
         // A plist with no content, so the app is present but declares no scheme.
         write_file(h.home() + "/Applications/Vantrel.app/Contents/Info.plist", "<plist></plist>");
       },
       "リンク（vantrel:）を開くアプリ: ［注意］Vantrel.app が vantrel: "
       "リンクを受け付ける設定になっていません",
       0},
      // The browser host's manifest.
      {"no manifest", kNative | kMacos,
       [](const DoctorHome& h) { remove_all(h.chrome_manifest()); },
       "拡張機能のホスト（Chrome）: ［注意］マニフェストがありません（探した場所: ", 0},
      {"no registered manifest", kWindows,
       [](const DoctorHome& h) { make_dirs(h.chrome_folder()); },
       "拡張機能のホスト（Chrome）: ［注意］マニフェストがありません（探した場所: HKCU と HKLM "
       "の "
       "Software\\Google\\Chrome\\NativeMessagingHosts\\dev.vantrel.host）。",
       0},
      {"manifest that is no JSON", kNative | kMacos,
       [](const DoctorHome& h) { write_file(h.chrome_manifest(), "{\"name\": "); },
       "拡張機能のホスト（Chrome）: ［注意］マニフェストが JSON として正しくありません", 0},
      {"manifest naming a missing host", kNative | kMacos,
       [](const DoctorHome& h) {
         write_file(h.chrome_manifest(), chromium_manifest("/nonexistent/host"));
       },
       "拡張機能のホスト（Chrome）: ［注意］マニフェストの指すホスト /nonexistent/host "
       "がありません",
       0},
      {"manifest allowing another extension", kNative | kMacos,
       [](const DoctorHome& h) {
         // Same template, but with the allowed extension id swapped for a different id of the same
         // length.
         write_file(h.chrome_manifest(),
                    replace(chromium_manifest(kBrowserHost), "oeiacmdamoaggklonnndhoinkaioegan",
                            "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"));
       },
       "拡張機能のホスト（Chrome）: ［注意］マニフェストが拡張機能を許可していません（"
       "allowed_origins に chrome-extension://oeiacmdamoaggklonnndhoinkaioegan/ がありません",
       0},
      {"browser not installed", kNative | kMacos,
       [](const DoctorHome& h) { remove_all(h.chrome_folder()); },
       "拡張機能のホスト: インストールされていないので確かめていないブラウザ: "
       "Chrome、Chromium、Edge、Brave、Firefox",
       0},
      // The programs.
      {"no xdg-open", kNative, [](const DoctorHome& h) { remove_all(h.bin() + "/xdg-open"); },
       "フォルダを開くプログラム（xdg-open）: ［要対応］xdg-open が PATH にありません。xdg-utils "
       "をインストールしてください",
       1},
      {"no open", kMacos, [](const DoctorHome& h) { remove_all(h.bin() + "/open"); },
       "フォルダを開くプログラム（open）: ［要対応］open が PATH にありません。", 1},
      {"no explorer", kWindows, [](const DoctorHome& h) { remove_all(h.bin() + "/explorer"); },
       "フォルダを開くプログラム（explorer）: ［要対応］explorer が PATH にありません。", 1},
      {"no terminal emulator", kNative,
       [](const DoctorHome& h) { remove_all(h.bin() + "/x-terminal-emulator"); },
       "ターミナル: "
       "［注意］端末エミュレータが見つかりません（x-terminal-emulator、gnome-"
       "terminal、konsole、xterm）。",
       0},
      {"no wt, no cmd", kWindows, [](const DoctorHome& h) { remove_all(h.bin() + "/wt"); },
       "ターミナル: ［注意］wt も cmd も PATH にありません。", 0},
      {"no notify-send", kNative, [](const DoctorHome& h) { remove_all(h.bin() + "/notify-send"); },
       "通知（notify-send）: ［注意］notify-send が PATH にありません。vantrel: "
       "リンクの失敗も、ファイルマネージャーの項目（Google "
       "ドライブのリンクをコピー、ブラウザで開く）"
       "の結果（コピーの完了や失敗）も表示されません。",
       0},
      {"no pbcopy", kMacos, [](const DoctorHome& h) { remove_all(h.bin() + "/pbcopy"); },
       "クリップボード（pbcopy）: ［注意］pbcopy が PATH にありません。--copy と --paste "
       "が使えません。PATH に /usr/bin を入れてください",
       0},
      {"no osascript", kMacos, [](const DoctorHome& h) { remove_all(h.bin() + "/osascript"); },
       "osascript: ［注意］osascript が PATH にありません。通知、ターミナルを開くこと、ブラウザ"
       "のタブの取得が使えません。",
       0},
  };
  for (const Variant& v : kVariants) {
    for (const Case& c : kCases) {
      // Skips cases whose mask excludes this variant.
      if ((c.variants & which_of(v.platform)) == 0) continue;
      SCOPED_TRACE(std::string(v.name) + ": " + c.name);
      const DoctorHome home(v.platform, v.binary, v.host);
      if (v.platform == sys::Platform::macos && !set_item_id(home)) continue;
      // The system-wide manifest of an install on this machine answers for the home's.
      if (v.platform == sys::Platform::other && std::string_view(c.name) == "no manifest" &&
          std::filesystem::exists("/etc/opt/chrome/native-messaging-hosts/dev.vantrel.host.json")) {
        continue;
      }
      // The damage is done after the home is built and, on macOS, after the attribute is set, so
      // only this one piece is missing.
      c.take_away(home);
      const RunResult run = home.run();
      // Essential where the client exists, a warning elsewhere.
      const bool essential =
          c.status == 1 || (c.status == -1 && v.platform != sys::Platform::other);
      const std::string line =
          replace(home.filled(c.line, v.host), "{severity}", essential ? "要対応" : "注意");
      EXPECT_EQ(run.status, essential ? 1 : 0) << run.out;
      // The leading "\n" makes the expected text match only at the start of a report line.
      EXPECT_NE(run.out.find("\n" + line), std::string::npos) << line << "\nnot in\n" << run.out;
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(read_file(home.log()), "");
    }
  }
}

// Linux has no Drive client and so no database: the line says what that leaves working, and
// the summary counts it as no problem.
TEST(Doctor, NoDatabaseOnLinuxIsNoProblem) {
  const DoctorHome home(sys::Platform::other, kVantrel, kBrowserHost);
  // Removes every account's database from the native home.
  remove_all(drivefs_of(home));
  const RunResult run = home.run();
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("\nメタデータ DB: この OS には Google Drive for Desktop がないので、使いま"
                         "せん。これがなくても、マイドライブの URL と、"),
            std::string::npos)
      << run.out;
  // The summary must be the all-clear line, so the missing database counts as no problem.
  EXPECT_TRUE(run.out.ends_with("\n結果: 問題は見つかりませんでした。\n")) << run.out;
}

// The clipboard program the session's --copy and --paste would start.
TEST(Doctor, ClipboardProgramOfTheSession) {
  // `programs` go into the fake bin along with the constructor's. `session` holds the display
  // variables for the run.
  struct Case {
    const char* label;
    std::map<std::string, std::string> session;
    std::vector<std::string> programs;
    std::string line;
  };
  const Case kCases[] = {
      {"Wayland",
       {{"WAYLAND_DISPLAY", "wayland-0"}},
       {"wl-copy"},
       "クリップボード: OK（{bin}/wl-copy）"},
      {"Wayland without wl-copy, through XWayland",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
       {"xclip"},
       "クリップボード: OK（{bin}/xclip。wl-copy がないので XWayland を通します）"},
      {"Wayland without wl-copy or X",
       {{"WAYLAND_DISPLAY", "wayland-0"}},
       {"xclip"},
       "クリップボード: ［注意］wl-copy が PATH にありません。--copy と --paste "
       "を使うには、Wayland "
       "では wl-clipboard を、X では xclip か xsel をインストールしてください"},
      {"X with xsel only", {{"DISPLAY", ":0"}}, {"xsel"}, "クリップボード: OK（{bin}/xsel）"},
      {"X without either",
       {{"DISPLAY", ":0"}},
       {},
       "クリップボード: ［注意］xclip、xsel のどれも PATH にありません。--copy と --paste "
       "を使うには、Wayland では wl-clipboard を、X では xclip か xsel をインストールしてください"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const DoctorHome home(sys::Platform::other, kVantrel, kBrowserHost);
    // Adds this case's clipboard programs to the same PATH folder the run uses.
    make_fake_bin(home.bin(), c.programs);
    const RunResult run = home.run(c.session);
    EXPECT_EQ(run.status, 0) << run.out;
    const std::string line = home.filled(c.line, kBrowserHost);
    // Newlines on both sides, so the whole line must match, not just a prefix.
    EXPECT_NE(run.out.find("\n" + line + "\n"), std::string::npos) << line << "\nnot in\n"
                                                                   << run.out;
  }
}

}  // namespace
}  // namespace vantrel::testing
