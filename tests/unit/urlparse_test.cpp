#include "vantrel/urlparse.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrel::urlparse {
namespace {

TEST(ParseDriveUrl, AddressTable) {
  struct Case {
    const char* url;  // nullptr: no address at all
    bool drive_host;
    bool my_drive;
    const char* item_id;  // nullptr: none
  };
  const Case kCases[] = {
      // No address, not a Drive host.
      {nullptr, false, false, nullptr},
      {"", false, false, nullptr},
      {" \t\n", false, false, nullptr},
      {"https://example.com/drive/folders/abc", false, false, nullptr},
      {"https://example.com/?next=https://drive.google.com/drive/folders/abc", false, false,
       nullptr},
      {"https://example.com?x=drive.google.com", false, false, nullptr},
      // The host alone, without "//", is no network location; with "//" it is.
      {"drive.google.com/drive/folders/abc", false, false, nullptr},
      {"//drive.google.com/drive/folders/abc", true, false, "abc"},
      {"https:drive.google.com/drive/folders/abc", false, false, nullptr},
      // A scheme must begin with a letter; otherwise all of it is the rest.
      {"1https://drive.google.com/drive/folders/abc", false, false, nullptr},
      // Letter case of the host, and containment rather than equality.
      {"https://DRIVE.Google.COM/drive/folders/abc", true, false, "abc"},
      {"https://user@drive.google.com:443/drive/folders/abc", true, false, "abc"},
      {"https://drive.google.com.example.org/drive/folders/abc", true, false, "abc"},
      {"https://mydocs.google.community/document/d/DOC/edit", true, false, "DOC"},
      // The network location ends at "?" or "#" too.
      {"https://drive.google.com?id=abc", true, false, "abc"},
      {"https://drive.google.com#/drive/my-drive", true, false, nullptr},
      // My Drive: the suffix test (case-sensitive) and the pattern (case-insensitive).
      {"https://drive.google.com/drive", true, true, nullptr},
      {"https://drive.google.com/drive/", true, true, nullptr},
      {"https://drive.google.com/drive//", true, true, nullptr},
      {"https://drive.google.com/drive;x", true, true, nullptr},
      {"HTTPS://drive.google.com/drive;x", true, true, nullptr},
      {"//drive.google.com/drive;x", true, true, nullptr},
      {"ftp://drive.google.com/drive;x", true, false, nullptr},
      {"https://drive.google.com/drive/u/1/my-drive", true, true, nullptr},
      {"https://drive.google.com/drive/u/12/my-drive?usp=x", true, true, nullptr},
      {"https://drive.google.com/drive/my-drive/", true, true, nullptr},
      {"https://drive.google.com/DRIVE/MY-DRIVE", true, true, nullptr},
      {"https://drive.google.com/DRIVE", true, false, nullptr},
      {"https://drive.google.com/drive/my-drives", true, false, nullptr},
      {"https://drive.google.com/drive/u/x/my-drive", true, false, nullptr},
      {"https://drive.google.com/drive#x?id=abc", true, true, nullptr},
      // A My Drive path wins over an id in the same address.
      {"https://drive.google.com/drive/my-drive/folders/abc", true, true, nullptr},
      {"https://drive.google.com/drive/my-drive?id=abc", true, true, nullptr},
      // The seven places of an id; the leftmost match over the whole address wins.
      {"https://drive.google.com/drive/folders/1AbC_d-9", true, false, "1AbC_d-9"},
      {"https://drive.google.com/drive/u/0/folders/abc?usp=sharing", true, false, "abc"},
      {"https://drive.google.com/file/d/ABC/view", true, false, "ABC"},
      {"https://drive.google.com/open?id=XYZ", true, false, "XYZ"},
      {"https://drive.google.com/open?usp=sharing&id=XYZ", true, false, "XYZ"},
      {"https://drive.google.com/open?xid=XYZ", true, false, nullptr},
      {"https://docs.google.com/document/d/DOC/edit?id=OTHER", true, false, "DOC"},
      {"https://docs.google.com/spreadsheets/d/SHEET/edit#gid=0", true, false, "SHEET"},
      {"https://docs.google.com/presentation/d/SLIDES/edit", true, false, "SLIDES"},
      {"https://docs.google.com/forms/d/e/FORMID/viewform", true, false, "e"},
      // The Docs editors' account number before "d/", for each of the four kinds.
      {"https://docs.google.com/document/u/1/d/DOC/edit", true, false, "DOC"},
      {"https://docs.google.com/spreadsheets/u/0/d/SHEET/edit#gid=0", true, false, "SHEET"},
      {"https://docs.google.com/presentation/u/12/d/SLIDES/edit", true, false, "SLIDES"},
      {"https://docs.google.com/forms/u/2/d/e/FORMID/viewform", true, false, "e"},
      {"https://docs.google.com/document/u/1/d/DOC/edit?id=OTHER", true, false, "DOC"},
      // Only digits make an account number, and only one stands there.
      {"https://docs.google.com/document/u/x/d/DOC/edit", true, false, nullptr},
      {"https://docs.google.com/document/u//d/DOC/edit", true, false, nullptr},
      {"https://docs.google.com/document/u/1/u/2/d/DOC/edit", true, false, nullptr},
      {"https://docs.google.com/document/U/1/d/DOC/edit", true, false, nullptr},
      {"https://drive.google.com/drive/folders/?id=X", true, false, "X"},
      {"https://drive.google.com/x#/folders/abc", true, false, "abc"},
      {"https://drive.google.com/x#frag?id=abc", true, false, "abc"},
      {"https://drive.google.com/drive/folders/ab%2Dcd", true, false, "ab"},
      {"https://drive.google.com/FOLDERS/X", true, false, nullptr},
      // On a Drive host, but neither My Drive nor an item.
      {"https://drive.google.com", true, false, nullptr},
      {"https://drive.google.com/", true, false, nullptr},
      {"https://drive.google.com/drive/home", true, false, nullptr},
      // White space as a user sees it is trimmed, inside stays.
      {"\xE3\x80\x80https://drive.google.com/drive/folders/abc\xC2\xA0", true, false, "abc"},
      // Malformed network locations are no Drive address.
      {"https://[drive.google.com/drive/folders/abc", false, false, nullptr},
      {"https://drive.google.com]/drive/folders/abc", false, false, nullptr},
      // Bytes that are not UTF-8 never break the parse.
      {"\xFF\xFE", false, false, nullptr},
      {"https://drive.google.com/drive/folders/ab\xFF"
       "cd",
       true, false, "ab"},
      {"https://drive.google.com/drive/my-drive\xFF", true, false, nullptr},
      {"https://drive.google.com/\xFF/drive", true, true, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.url == nullptr ? "(absent)" : c.url);
    const ParsedDriveUrl parsed =
        c.url == nullptr ? parse_drive_url(std::nullopt) : parse_drive_url(std::string_view(c.url));
    EXPECT_EQ(parsed.is_drive_host, c.drive_host);
    EXPECT_EQ(parsed.is_my_drive_root, c.my_drive);
    EXPECT_EQ(parsed.item_id,
              c.item_id == nullptr ? std::nullopt : std::optional<std::string>(c.item_id));
    EXPECT_EQ(parsed.is_openable(), c.drive_host && (c.my_drive || c.item_id != nullptr));
  }
}

TEST(ParseDriveUrl, KeepsTheAddressTrimmed) {
  EXPECT_EQ(parse_drive_url(" \xE3\x80\x80https://drive.google.com/open?id=X \n").raw,
            "https://drive.google.com/open?id=X");
  EXPECT_EQ(parse_drive_url("https://[bad\xE3\x80\x80").raw, "https://[bad");
  EXPECT_EQ(parse_drive_url(std::nullopt).raw, "");
}

}  // namespace
}  // namespace vantrel::urlparse
