// write_clipboard_batch on Windows: the copies of one selection, made by as many processes at
// once, end up together on the clipboard; a batch that is over (its mark too old) or that
// another program's copy replaced is not added to.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vantrel/sys/clipboard.h"
#include "vantrel/sys/wide-win32.h"

namespace vantrel::sys {
namespace {

// The clipboard's text as lines, CR LF or LF apart.
std::vector<std::string> clipboard_lines() {
  const ClipboardText read = read_clipboard();
  EXPECT_FALSE(read.failure) << read.failure->detail;
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < read.text.size()) {
    size_t end = read.text.find('\n', start);
    if (end == std::string::npos) end = read.text.size();
    std::string line = read.text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Puts `text` on the clipboard with a batch mark `age_ms` old, as an earlier batch would have.
void put_marked(const std::string& text, ULONGLONG age_ms) {
  const HWND owner =
      ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  ASSERT_TRUE(::OpenClipboard(owner));
  ::EmptyClipboard();
  const std::wstring wide = widen(text);
  const auto put = [](UINT format, const void* data, size_t bytes) {
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(::GlobalLock(memory), data, bytes);
    ::GlobalUnlock(memory);
    ::SetClipboardData(format, memory);
  };
  put(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  const ULONGLONG tick = ::GetTickCount64() - age_ms;
  put(::RegisterClipboardFormatW(widen(CLIPBOARD_BATCH_FORMAT).c_str()), &tick, sizeof tick);
  ::CloseClipboard();
  ::DestroyWindow(owner);
}

using Lines = std::vector<std::string>;

TEST(ClipboardBatch, AddsToARecentBatchOnly) {
  const std::string a = "https://drive.google.com/drive/folders/1A";
  const std::string b = "https://drive.google.com/file/d/1B/view";
  const std::string c = "https://drive.google.com/drive/folders/1C";
  struct Case {
    const char* name;
    void (*before)(const std::string& a);  // what the clipboard holds first, given `a`
    std::string text;                      // then this batch's text
    Lines expected;
  };
  const Case kCases[] = {
      {"a recent batch: its lines, then ours",
       [](const std::string& first) { ASSERT_FALSE(write_clipboard_batch(first)); },
       b,
       {a, b}},
      {"lines already there are not repeated",
       [](const std::string& first) { put_marked(first, 0); },
       a + "\r\n" + c,
       {a, c}},
      {"a batch older than the window: replaced",
       [](const std::string& first) { put_marked(first, CLIPBOARD_BATCH_MS + 1000); },
       b,
       {b}},
      {"another program's copy since: replaced",
       [](const std::string& first) {
         ASSERT_FALSE(write_clipboard_batch(first));
         ASSERT_FALSE(write_clipboard("copied elsewhere"));
       },
       b,
       {b}},
      {"plain text, never a batch's: replaced",
       [](const std::string&) { ASSERT_FALSE(write_clipboard("copied elsewhere")); },
       b,
       {b}},
  };
  for (const Case& one : kCases) {
    SCOPED_TRACE(one.name);
    one.before(a);
    ASSERT_FALSE(write_clipboard_batch(one.text));
    EXPECT_EQ(clipboard_lines(), one.expected);
  }
}

TEST(ClipboardBatch, ConcurrentWritersAllLand) {
  ASSERT_FALSE(write_clipboard("copied elsewhere"));
  Lines expected;
  for (int i = 0; i < 4; ++i) {
    expected.push_back("https://drive.google.com/drive/folders/1Item" + std::to_string(i));
  }
  std::vector<std::thread> writers;
  for (const std::string& line : expected) {
    writers.emplace_back([line] { EXPECT_FALSE(write_clipboard_batch(line)); });
  }
  for (std::thread& writer : writers) writer.join();
  Lines got = clipboard_lines();
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace vantrel::sys
