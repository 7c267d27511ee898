// The other direction: a local path under a Drive mount to the web address of its item.
// Reads the file system and the metadata databases (read-only); writes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::resolve {

/// The address of My Drive.
inline constexpr std::string_view MY_DRIVE_WEB_ADDRESS = "https://drive.google.com/drive/my-drive";

/// The web address of the item `item_id`: a folder's Drive page; for a file named
/// `file_name`, the Docs editor of a Docs, Sheets, Slides or Forms placeholder (".gdoc",
/// ".gsheet", ".gslides", ".gform", letter case ignored), else its Drive viewer.
std::string item_web_address(std::string_view item_id, bool is_folder, std::string_view file_name);

/// Whether every text whose canonical decomposition ends with `cp` ends with `cp` itself, so
/// that a stored title can be a name in another normal form only when it ends as the name's
/// decomposition does: `cp` is a starter that is its own decomposition and ends no other
/// code point's (ASCII but for K, ";" and "`", which U+212A, U+037E and U+1FEF decompose to;
/// the kana without a voicing mark).
bool is_fixed_at_the_end(char32_t cp);

/// The web address of the Drive item at `path` (relative to the working folder; links are
/// resolved first): My Drive's folder gives MY_DRIVE_WEB_ADDRESS; a folder of a mount root's
/// shortcut-target folder gives its own name as the id; every other path is looked up by its
/// name and the names above it in the metadata databases, newest first (on macOS the item-id
/// attribute is asked first). Throws VantrelError: S10 for a path with a control character or
/// invalid UTF-8, S4 when it does not exist or no database knows it, S2 outside every mount
/// root, S1 for a mount root or shortcut-target folder itself, S8 when the only item found is
/// deleted, S9 when no database can be read.
std::string web_address(const std::string& path);

/// The web addresses of several paths, each exactly as web_address gives it, with the mount
/// roots found once and each metadata database opened once for all of them (read-only, kept
/// open while the lookup lives).
class WebLookup {
 public:
  WebLookup();
  /// A lookup for the list `paths`: each database's table is read once for all their last
  /// names instead of once per path.
  explicit WebLookup(const std::vector<std::string>& paths);
  ~WebLookup();
  WebLookup(const WebLookup&) = delete;
  WebLookup& operator=(const WebLookup&) = delete;
  /// The address of `path`; throws VantrelError as web_address does.
  std::string address(const std::string& path);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vantrel::resolve
