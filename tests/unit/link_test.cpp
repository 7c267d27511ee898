#include "vantrel/link.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrel::urlparse {
namespace {

constexpr const char* kFFFD = "\xEF\xBF\xBD";

TEST(UnwrapProtocolUrl, LinkTable) {
  struct Case {
    const char* value;  // nullptr: absent
    std::string expected;
  };
  const Case kCases[] = {
      {nullptr, ""},
      {"", ""},
      // Anything that is not a link comes back trimmed.
      {"  https://drive.google.com/drive \n", "https://drive.google.com/drive"},
      {"\xE3\x80\x80vantrel://open?url=abc\xE3\x80\x80", "abc"},
      // The prefix test is exact.
      {"Vantrel://open?url=abc", "Vantrel://open?url=abc"},
      {"vantrel://open", "vantrel://open"},
      // The "url" pair of the query, decoded as a form.
      {"vantrel://open?url=https%3A%2F%2Fdrive.google.com%2Fdrive%2Ffolders%2Fabc",
       "https://drive.google.com/drive/folders/abc"},
      {"vantrel://open?url=a+b%2Bc", "a b+c"},
      {"vantrel:?url=a+b", "a b"},
      {"vantrel://open?u%72l=abc", "abc"},
      {"vantrel://open?url=first&url=second", "first"},
      {"vantrel://open?url=&url=second", "second"},
      {"vantrel://open?url&url=second", "second"},
      {"vantrel://open?a=1;url=x&url=y", "y"},
      // Percent escapes as UTF-8: one U+FFFD per invalid run, lone "%" kept.
      {"vantrel://open?url=%E3%83%9E%e3%83%89", "\xE3\x83\x9E\xE3\x83\x89"},
      {"vantrel://open?url=%e2%82", kFFFD},
      {"vantrel://open?url=%FF%41", std::string(kFFFD) + "A"},
      {"vantrel://open?url=100%&x=1", "100%"},
      // A page address that was not encoded loses what follows its own "&" or "#".
      {"vantrel://open?url=https://drive.google.com/open?id=X&usp=sharing",
       "https://drive.google.com/open?id=X"},
      {"vantrel://open?url=https://drive.google.com/drive/folders/abc#frag",
       "https://drive.google.com/drive/folders/abc"},
      // No "url" pair in the query: the first "url=" anywhere, "+" kept.
      {"vantrel:url=a+b%20c", "a+b c"},
      {"vantrel://open?xurl=abc", "abc"},
      {"vantrel://open?a=1#url=x&y", "x"},
      {"vantrel://open#frag?url=x", "x"},
      {"vantrel://open/url=p?q=1&r", "p?q=1"},
      {"vantrel://open?url=", ""},
      // A link that cannot be split stays as it is.
      {"vantrel://[open?url=abc", "vantrel://[open?url=abc"},
      // Bytes that are not UTF-8 pass through.
      {"vantrel://open?url=\xFF%FF", std::string("\xFF") + kFFFD},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value == nullptr ? "(absent)" : c.value);
    EXPECT_EQ(unwrap_protocol_url(c.value == nullptr ? std::nullopt
                                                     : std::optional<std::string_view>(c.value)),
              c.expected);
  }
}

// The address a copied line of text gives: where it begins and ends, and which counts.
TEST(FindDriveAddress, FirstDriveAddressInText) {
  const std::string folder = "https://drive.google.com/drive/folders/1AbC";
  const std::string doc = "https://docs.google.com/document/u/1/d/1Doc/edit";
  const std::string link = "vantrel://open?url=https%3A%2F%2Fdocs.google.com%2Fdocument%2Fd%2F1X";
  const std::string home = "https://drive.google.com/drive/home";
  struct Case {
    std::string text;
    std::optional<std::string> found;
    TextEnd end = TextEnd::whole;
  };
  const Case kCases[] = {
      {folder, folder},
      {"  " + folder + "\n", folder},
      {"これ見て" + folder + "。よろしく", folder},
      {"「" + folder + "」", folder},
      {"(" + folder + ")", folder},
      {"<" + folder + ">", folder},
      {"[資料](" + folder + ")", folder},
      {"\"" + folder + "\",", folder},
      {folder + "?usp=sharing.", folder + "?usp=sharing"},
      {folder + "!?", folder},
      {"HTTPS://DRIVE.GOOGLE.COM/drive/my-drive", "HTTPS://DRIVE.GOOGLE.COM/drive/my-drive"},
      {"http://docs.google.com/spreadsheets/d/1S/edit#gid=0 next",
       "http://docs.google.com/spreadsheets/d/1S/edit#gid=0"},
      {"before " + link + " after", link},
      {"見て " + doc + " です", doc},
      // Other addresses are passed over; the first Drive one counts.
      {"https://example.com/drive/folders/1X " + folder, folder},
      {"https://example.com/?u=drive.google.com " + folder, folder},
      {"vantrel://open?url=https%3A%2F%2Fexample.com " + folder, folder},
      {folder + " https://drive.google.com/drive/my-drive", folder},
      // An address inside another's query is one of its own; the outer one ends before it.
      {"https://www.google.com/url?q=" + folder + "&sa=D", folder + "&sa=D"},
      {"https://https://" + folder, folder},
      {folder + "?next=https://example.com/", folder + "?next="},
      // A host that only looks like Drive's, or user information before another host, gives
      // way to a genuine address after it; alone, it is still taken (as the command line takes
      // it).
      {"https://drive.google.com.evil.example/drive/folders/1Evil " + folder, folder},
      {"https://drive.google.com@evil.example/drive/folders/1Evil " + folder, folder},
      {"https://docs.google.com.evil.example/document/d/1Evil/edit " + doc, doc},
      {"vantrel://open?url=https%3A%2F%2Fdrive.google.com.evil.example%2Fdrive%2Ffolders%2F1E " +
           folder,
       folder},
      {"https://drive.google.com.evil.example/drive/folders/1Evil",
       "https://drive.google.com.evil.example/drive/folders/1Evil"},
      {"https://drive.google.com@evil.example/drive/folders/1Evil https://example.com/",
       "https://drive.google.com@evil.example/drive/folders/1Evil"},
      // The exact host with a port or user information of its own is still Drive's.
      {"https://x.drive.google.com/drive/folders/1Sub "
       "https://DRIVE.google.com:443/drive/folders/1P",
       "https://DRIVE.google.com:443/drive/folders/1P"},
      {"https://x.drive.google.com/drive/folders/1Sub https://me@drive.google.com/drive/folders/1U",
       "https://me@drive.google.com/drive/folders/1U"},
      // A Drive address that names nothing gives way to one that names an item or My Drive;
      // alone, it is taken (the run then says what it lacks).
      {home + " " + folder, folder},
      {"https://drive.google.com/ https://drive.google.com/drive/my-drive",
       "https://drive.google.com/drive/my-drive"},
      {home + " https://example.com/", home},
      {home + " " + home + "2", home},
      // No scheme, no address.
      {"drive.google.com/drive/folders/1AbC", std::nullopt},
      {"https://example.com/", std::nullopt},
      {"", std::nullopt},
      {"https://", std::nullopt},
      // A text cut at a read's limit: an address that reaches the cut is never taken, one
      // ended before it is.
      {"see " + folder, std::nullopt, TextEnd::cut},
      {"see " + folder + "0", std::nullopt, TextEnd::cut},
      {folder + " and " + home + "x", folder, TextEnd::cut},
      {folder + "\n", folder, TextEnd::cut},
      {folder + " https://drive.goo", folder, TextEnd::cut},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(find_drive_address(c.text, c.end), c.found);
  }
}

// Long texts made to cost the most: many schemes without a separator between them, or one
// address as long as the text. What counts is still found; the time is `make bench`'s.
TEST(FindDriveAddress, LongTextsStillGiveTheAddress) {
  const std::string folder = "https://drive.google.com/drive/folders/1AbC";
  std::string schemes;
  while (schemes.size() < 64 * 1024) schemes += "https://drive.google.com/https:";
  EXPECT_EQ(find_drive_address(schemes + " " + folder), folder);
  std::string links;
  while (links.size() < 64 * 1024) links += "vantrel:";
  EXPECT_EQ(find_drive_address(links + folder), folder);
  const std::string long_id = folder + std::string(64 * 1024, 'x');
  EXPECT_EQ(find_drive_address("a " + long_id), long_id);
}

}  // namespace
}  // namespace vantrel::urlparse
