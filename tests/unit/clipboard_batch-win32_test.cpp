// write_clipboard_batch on Windows: the copies of one selection, made by as many processes
// started at once, end up together on the clipboard; the batch of processes started apart from
// this one (a separate copy, however recent) or one that another program's copy replaced is
// not added to.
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

// This process's creation time (FILETIME, 100 ns steps), as write_clipboard_batch reads it.
ULONGLONG process_started() {
  FILETIME created{}, exited{}, kernel{}, user{};
  EXPECT_TRUE(::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user));
  return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// Puts `text` on the clipboard with a batch mark, as an earlier batch would have: its processes
// created from `first_ms` to `last_ms` after this one (before it when negative).
void put_marked(const std::string& text, long long first_ms, long long last_ms) {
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
  const ULONGLONG started = process_started();
  const ULONGLONG mark[] = {started + first_ms * 10000, started + last_ms * 10000};
  put(::RegisterClipboardFormatW(widen(CLIPBOARD_BATCH_FORMAT).c_str()), mark, sizeof mark);
  ::CloseClipboard();
  ::DestroyWindow(owner);
}

using Lines = std::vector<std::string>;

TEST(ClipboardBatch, AddsToTheSameSelectionOnly) {
  const std::string a = "https://drive.google.com/drive/folders/1A";
  const std::string b = "https://drive.google.com/file/d/1B/view";
  const std::string c = "https://drive.google.com/drive/folders/1C";
  constexpr long long kGap = CLIPBOARD_SELECTION_GAP_MS;
  struct Case {
    const char* name;
    void (*before)(const std::string& a);  // what the clipboard holds first, given `a`
    std::string text;                      // then this batch's text
    Lines expected;
  };
  const Case kCases[] = {
      {"a batch of this selection: its lines, then ours",
       [](const std::string& first) {
         ASSERT_FALSE(write_clipboard("copied elsewhere"));
         ASSERT_FALSE(write_clipboard_batch(first).failure);
       },
       b,
       {a, b}},
      {"lines already there are not repeated",
       [](const std::string& first) { put_marked(first, 0, 0); },
       a + "\r\n" + c,
       {a, c}},
      // The processes of one selection start in any order, and write in any other.
      {"its other processes started a moment after this one",
       [](const std::string& first) { put_marked(first, kGap / 2, kGap - 10); },
       b,
       {a, b}},
      {"its other processes started a moment before this one",
       [](const std::string& first) { put_marked(first, -kGap - 300, -kGap + 10); },
       b,
       {a, b}},
      // Written moments ago, but by processes started well before this one: a copy of its own.
      {"a separate copy just before: replaced",
       [](const std::string& first) { put_marked(first, -3 * kGap, -kGap - 10); },
       b,
       {b}},
      {"another program's copy since: replaced",
       [](const std::string& first) {
         ASSERT_FALSE(write_clipboard_batch(first).failure);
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
    const ClipboardBatch batch = write_clipboard_batch(one.text);
    ASSERT_FALSE(batch.failure) << batch.failure->detail;
    EXPECT_EQ(clipboard_lines(), one.expected);
    // What the call hands back for the notice is the whole batch, as the clipboard holds it.
    EXPECT_EQ(batch.text, read_clipboard().text);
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
    writers.emplace_back([line] { EXPECT_FALSE(write_clipboard_batch(line).failure); });
  }
  for (std::thread& writer : writers) writer.join();
  Lines got = clipboard_lines();
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace vantrel::sys
