// Recognises Drive and Docs web addresses and takes the item id out of them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::urlparse {

/// The Drive web host and the Docs editors' host, in this order.
inline constexpr std::array<std::string_view, 2> DRIVE_HOSTS = {"drive.google.com",
                                                                "docs.google.com"};

/// The My Drive root in a path; matched without regard to letter case.
inline constexpr std::string_view MY_DRIVE_RE = R"(/drive/(?:u/\d+/)?my-drive(?:/|$))";

/// The seven places an item id stands in an address; letter case significant. The Docs
/// editors put an account number before "d/" ("/document/u/1/d/ID") when several accounts
/// are signed in.
inline constexpr std::string_view FOLDER_RE =
    "/folders/([a-zA-Z0-9_-]+)|/file/d/([a-zA-Z0-9_-]+)|[?&]id=([a-zA-Z0-9_-]+)|"
    "/document/(?:u/[0-9]+/)?d/([a-zA-Z0-9_-]+)|/spreadsheets/(?:u/[0-9]+/)?d/([a-zA-Z0-9_-]+)|"
    "/presentation/(?:u/[0-9]+/)?d/([a-zA-Z0-9_-]+)|/forms/(?:u/[0-9]+/)?d/([a-zA-Z0-9_-]+)";

/// What an address says: the trimmed text, the item id (never empty when present), whether it
/// names the My Drive root, whether it lies on a Drive host.
struct ParsedDriveUrl {
  std::string raw;
  std::optional<std::string> item_id;
  bool is_my_drive_root = false;
  bool is_drive_host = false;

  /// On a Drive host and naming My Drive or an item.
  bool is_openable() const {
    return is_drive_host && (is_my_drive_root || (item_id && !item_id->empty()));
  }
};

/// An address split into its five parts; `netloc` is present only after "//".
struct SplitUrl {
  std::string scheme;
  std::optional<std::string> netloc;
  std::string path;
  std::string query;
  std::string fragment;
};

/// Splits an address into scheme, network location, path, query and fragment (for http,
/// https and scheme-less addresses, a ";" parameter of the last path segment is cut off the
/// path). No value for a malformed address: an unbalanced "[" or "]" in the network location.
std::optional<SplitUrl> split_url(std::string_view url);

/// Parses an address; never fails. A malformed address is no Drive address.
ParsedDriveUrl parse_drive_url(std::optional<std::string_view> url);

/// What an address names, by the place its item id stands, or the My Drive root; `none`
/// when it names neither. `folder` to `form` follow FOLDER_RE's alternatives in order.
enum class AddressKind {
  none,
  my_drive,
  folder,
  file,
  id_query,
  document,
  spreadsheet,
  presentation,
  form
};

/// What the address says beyond its item id, for showing the user how it was read.
struct AddressDetails {
  AddressKind kind = AddressKind::none;
  std::optional<std::string> resource_key;  ///< the query key "resourcekey", as written
  std::optional<std::string> account;       ///< "/u/N/" in the path, or the query key "authuser"
};

/// The details of an address that `parse_drive_url` gave `parsed` for; never fails.
AddressDetails address_details(const ParsedDriveUrl& parsed);

}  // namespace vantrel::urlparse
