#include "vantrel/sys/alert.h"

#include <gtest/gtest.h>

namespace vantrel::sys {
namespace {

TEST(NotificationMarkup, EscapesWhatAServerReadsAsMarkupAndNothingElse) {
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
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(notification_markup(c.text), c.markup);
  }
}

}  // namespace
}  // namespace vantrel::sys
