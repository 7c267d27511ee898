// `vantrel.exe --doctor` with the registry: the link's command and Chrome's manifest key as the
// installer writes them under HKCU (in the tests' Wine prefix), then each taken away in turn.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <windows.h>

#include <string>

#include "e2e-windows/windows_run.h"
#include "support/testing.h"
#include "vantrel/sys/wide-win32.h"

namespace vantrel::testing {
namespace {

constexpr const wchar_t* kLinkKey = L"Software\\Classes\\vantrel";
constexpr const wchar_t* kLinkCommandKey = L"Software\\Classes\\vantrel\\shell\\open\\command";
constexpr const wchar_t* kChromeKey =
    L"Software\\Google\\Chrome\\NativeMessagingHosts\\dev.vantrel.host";

// Sets the default value of `key` under HKCU (creating the key) to `text`.
void set_default_value(const wchar_t* key, const std::string& text) {
  const std::wstring wide = sys::widen(text);
  ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, key, nullptr, REG_SZ, wide.c_str(),
                              static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

bool key_exists(const wchar_t* key) {
  HKEY handle = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  ::RegCloseKey(handle);
  return true;
}

// The keys this test writes, removed again whatever happens.
struct RegistryCleanup {
  ~RegistryCleanup() {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kLinkKey);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kChromeKey);
  }
};

// A metadata database with the client's two tables and one folder.
void write_metadata_db(const std::string& path) {
  make_dirs(path.substr(0, path.find_last_of('\\')));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
            SQLITE_OK);
  const char* sql =
      "CREATE TABLE items (id TEXT, stable_id INTEGER PRIMARY KEY, is_folder INTEGER,"
      " is_tombstone INTEGER, local_title TEXT);"
      "CREATE TABLE stable_parents (item_stable_id INTEGER, parent_stable_id INTEGER);"
      "INSERT INTO items VALUES ('rootid', 1, 1, 0, 'マイドライブ');";
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

TEST(WindowsDoctor, RegisteredPiecesAreOkAndEachMissingOneIsReported) {
  // A vantrel installed into this prefix would be changed by the test: leave it alone.
  if (key_exists(kLinkKey) || key_exists(kChromeKey)) {
    GTEST_SKIP() << "vantrel is registered in this Wine prefix already";
  }
  const RegistryCleanup cleanup{};
  TempDir tmp;
  const std::string profile = tmp / "Users\\山田 太郎";
  const std::string local = profile + "\\AppData\\Local";
  const std::string db = local + "\\Google\\DriveFS\\1234\\metadata_sqlite_db";
  make_dirs(profile + "\\Google Drive\\マイドライブ");
  write_metadata_db(db);
  // Chrome is installed; its key names a manifest that names the built host.
  make_dirs(local + "\\Google\\Chrome\\User Data");
  const std::string manifest = tmp / "dev.vantrel.host.json";
  std::string host = kBrowserHost;
  for (char& c : host) {
    if (c == '\\') c = '/';
  }
  write_file(manifest, "{\"name\": \"dev.vantrel.host\", \"path\": \"" + host +
                           "\", \"type\": \"stdio\", \"allowed_origins\": "
                           "[\"chrome-extension://oeiacmdamoaggklonnndhoinkaioegan/\"]}");
  const std::string command = "\"" + kVantrelLink + "\" -- \"%1\"";
  set_default_value(kLinkCommandKey, command);
  set_default_value(kChromeKey, manifest);

  RunResult r = run_vantrel({"--doctor"}, windows_env(profile), tmp.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (const std::string& line : {
           "Drive のマウント: OK（" + profile + "\\Google Drive、ストリーミング、既定の場所）",
           // The database's path as the tool joins it; its age.
           std::string("メタデータ DB（1234）: OK（"),
           "リンク（vantrel:）を開くアプリ: "
           "OK（HKCU\\Software\\Classes\\vantrel\\shell\\open\\command: " +
               command + "）",
           "拡張機能のホスト（Chrome）: OK（" + manifest + " → " + host + "）",
           std::string("フォルダを開くプログラム（explorer）: OK（"),
       }) {
    EXPECT_NE(r.out.find("\n" + line), std::string::npos) << line << "\nnot in\n" << r.out;
  }
  EXPECT_NE(r.out.find("metadata_sqlite_db、最終更新 1 分以内）\n"), std::string::npos) << r.out;

  // Each piece taken away in turn, the others left in place.
  set_default_value(kLinkCommandKey, "\"" + tmp / "gone\\vantrel-link.exe" + "\" -- \"%1\"");
  r = run_vantrel({"--doctor"}, windows_env(profile), tmp.path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(
      r.out.find("\nリンク（vantrel:）を開くアプリ: ［注意］登録されたプログラムがありません"),
      std::string::npos)
      << r.out;

  ::RegDeleteTreeW(HKEY_CURRENT_USER, kLinkKey);
  r = run_vantrel({"--doctor"}, windows_env(profile), tmp.path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\nリンク（vantrel:）を開くアプリ: ［注意］登録されていません"),
            std::string::npos)
      << r.out;

  ::RegDeleteTreeW(HKEY_CURRENT_USER, kChromeKey);
  r = run_vantrel({"--doctor"}, windows_env(profile), tmp.path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\n拡張機能のホスト（Chrome）: ［注意］マニフェストがありません"),
            std::string::npos)
      << r.out;

  remove_all(local + "\\Google\\DriveFS");
  r = run_vantrel({"--doctor"}, windows_env(profile), tmp.path());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("\nメタデータ DB: ［要対応］見つかりません"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace vantrel::testing
