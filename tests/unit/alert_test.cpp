#include "vantrel/sys/alert.h"

#include <gtest/gtest.h>

namespace vantrel::sys {
namespace {

TEST(NotificationMarkup, EscapesWhatNotifySendOrTheServerWouldDecodeAndNothingElse) {
  struct Case {
    const char* text;
    const char* markup;
  };
  const Case kCases[] = {
      {"", ""},
      {"[S4] 見つかりません: /home/a b/My Drive", "[S4] 見つかりません: /home/a b/My Drive"},
      {"<b>bold</b>", "&lt;b&gt;bold&lt;/b&gt;"},
      {"a & b", "a &amp; b"},
      // An entity in the text stays text: its ampersand is escaped too.
      {"&amp; &#60;", "&amp;amp; &amp;#60;"},
      {"\"quoted\" 'single'", "&quot;quoted&quot; &apos;single&apos;"},
      {"<a href='x'>フォルダ</a>", "&lt;a href=&apos;x&apos;&gt;フォルダ&lt;/a&gt;"},
      // notify-send decodes backslash escapes before the server reads the markup.
      {"\\074b\\076bold\\074/b\\076", "\\\\074b\\\\076bold\\\\074/b\\\\076"},
      {"C:\\Users\\<me>\\n", "C:\\\\Users\\\\&lt;me&gt;\\\\n"},
      {"a\nb\tc", "a\nb\tc"},
      // Each maximal invalid sequence becomes one U+FFFD; valid text around it stays.
      {"\xFF"
       "x",
       "\uFFFD"
       "x"},
      {"日本\xE8\xAA"
       "/\xC0\xAF",
       "日本\uFFFD/\uFFFD\uFFFD"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(notification_markup(c.text), c.markup);
  }
}

}  // namespace
}  // namespace vantrel::sys
