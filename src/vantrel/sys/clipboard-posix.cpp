#include <chrono>
#include <string_view>
#include <system_error>
#include <vector>

#include "vantrel/sys/clipboard.h"
#include "vantrel/sys/env.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/platform.h"
#include "vantrel/sys/process.h"
#include "vantrel/sys/text.h"
#include "vantrel/sys/wsl.h"
#include "vantrel/sys/wsl_programs.h"

namespace vantrel::sys {

namespace {

// How long the clipboard's program may take: it starts, takes the text and hands it over.
constexpr std::chrono::seconds kClipboardLimit{5};

// pbcopy and pbpaste pick the text's encoding from the locale; a program started from the
// Finder or a browser has none, and Japanese would be garbled. LC_ALL would override them.
const std::vector<std::string> kUtf8Locale = {"LANG=en_US.UTF-8", "LC_CTYPE=en_US.UTF-8", "LC_ALL"};

// One way to the clipboard: the program that writes it, the one that reads it, and the
// environment they need.
struct ClipboardTool {
  std::vector<std::string> copy;
  std::vector<std::string> paste;  ///< empty: the way cannot read (clip.exe)
  std::vector<std::string> environment;
  bool utf16 = false;  ///< the text fed as UTF-16 LE with a byte-order mark, lines CR LF apart
};

// clip.exe reads its input in the console's code page (or guesses, for short input) unless it
// starts with UTF-16 LE's byte-order mark; Windows' text has its lines CR LF apart.
std::string _clip_exe_input(std::string_view text) {
  std::string lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) lines += '\r';
    lines += text[i];
  }
  return "\xFF\xFE" + utf16le_bytes(lines);
}

bool _set(const char* name) { return !get_env(name).value_or("").empty(); }

// The way to the clipboard here, or the failure naming what was looked for.
std::optional<ClipboardTool> _tool(ClipboardFailure& failure) {
  failure = {ClipboardFailure::Kind::unavailable, "", 0, 0, ""};
  const auto have = [&](const char* program) {
    failure.detail += (failure.detail.empty() ? "" : ", ") + std::string(program);
    return find_executable(program).has_value();
  };
  if constexpr (kPlatform == Platform::macos) {
    if (have("pbcopy")) return ClipboardTool{{"pbcopy"}, {"pbpaste"}, kUtf8Locale};
    return std::nullopt;
  }
  if (_set("WAYLAND_DISPLAY") && have("wl-copy")) {
    return ClipboardTool{{"wl-copy"}, {"wl-paste", "--no-newline"}, {}};
  }
  if (_set("DISPLAY")) {
    if (have("xclip")) {
      return ClipboardTool{{"xclip", "-selection", "clipboard", "-in"},
                           {"xclip", "-selection", "clipboard", "-out"},
                           {}};
    }
    if (have("xsel")) {
      return ClipboardTool{
          {"xsel", "--clipboard", "--input"}, {"xsel", "--clipboard", "--output"}, {}};
    }
  }
  // Linux under Windows: a display's program comes first (WSLg shares its clipboard with
  // Windows, and it reads too), else Windows' own clipboard through clip.exe.
  if (is_wsl()) {
    failure.detail += (failure.detail.empty() ? "" : ", ") + std::string("clip.exe");
    if (std::optional<std::string> clip = find_windows_program("clip.exe", "Windows/System32")) {
      return ClipboardTool{{std::move(*clip)}, {}, {}, true};
    }
  }
  return std::nullopt;
}

// What the reading programs write, with status 1, of a clipboard that holds no text: xclip
// "Error: target UTF8_STRING not available" (no owner, or one that offers no text);
// wl-paste "Nothing is copied" ("No selection" before 2.2), and for content that is not
// text "Clipboard content is not available as requested type …" ("No suitable type of
// content copied" before 2.2). Their other failures (no display, for one) end with status 1
// too, in other words.
constexpr std::string_view kNothingThere[] = {"Error: target ", "Nothing is copied", "No selection",
                                              "not available as requested type",
                                              "No suitable type of content"};
constexpr int kNothingThereStatus = 1;

bool _says_nothing_there(const CaptureResult& result) {
  if (result.status != kNothingThereStatus) return false;
  for (const std::string_view words : kNothingThere) {
    if (result.err.find(words) != std::string::npos) return true;
  }
  return false;
}

// The longest part of a program's error output that a message shows.
constexpr size_t kShownErrorOutput = 200;

// The first line of `err` that is not blank, as valid UTF-8 and at most about
// kShownErrorOutput bytes.
std::string _first_line(std::string_view err) {
  while (!err.empty()) {
    const size_t end = err.find('\n');
    const std::string_view line = trim(err.substr(0, end));
    if (!line.empty() && line.size() <= kShownErrorOutput) return utf8_sanitize(line);
    if (!line.empty()) {
      size_t cut = kShownErrorOutput;
      while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
      return utf8_sanitize(line.substr(0, cut)) + "…";
    }
    if (end == std::string_view::npos) break;
    err.remove_prefix(end + 1);
  }
  return "";
}

ClipboardFailure _not_started(const std::string& program, const std::system_error& error) {
  return {ClipboardFailure::Kind::not_started, program, 0, 0, error.code().message()};
}

constexpr int kClipboardSeconds = static_cast<int>(kClipboardLimit.count());

}  // namespace

std::optional<ClipboardFailure> write_clipboard(std::string_view text) {
  ClipboardFailure failure;
  const std::optional<ClipboardTool> tool = _tool(failure);
  if (!tool) return failure;
  const std::string program = filename(tool->copy.front());
  FeedResult result;
  try {
    result = run_feeding(tool->copy, tool->utf16 ? _clip_exe_input(text) : std::string(text),
                         tool->environment, kClipboardLimit);
  } catch (const std::system_error& error) {
    return _not_started(program, error);
  }
  // A program that failed says more than the text it did not take.
  if (result.timed_out) {
    return ClipboardFailure{ClipboardFailure::Kind::timed_out, program, 0, kClipboardSeconds, ""};
  }
  if (result.status != 0) {
    return ClipboardFailure{ClipboardFailure::Kind::exited, program, result.status, 0, ""};
  }
  if (result.input_cut) {
    return ClipboardFailure{ClipboardFailure::Kind::input_cut, program, 0, kClipboardSeconds, ""};
  }
  return std::nullopt;
}

// A file manager here hands the whole selection to one program.
ClipboardBatch write_clipboard_batch(std::string_view text) {
  return {std::string(text), write_clipboard(text)};
}

ClipboardWay clipboard_way() {
  ClipboardFailure failure;
  const std::optional<ClipboardTool> tool = _tool(failure);
  if (!tool) return {"", failure};
  const std::string& program = tool->copy.front();
  return {find_executable(program).value_or(program), std::nullopt, !tool->paste.empty()};
}

ClipboardText read_clipboard() {
  ClipboardFailure failure;
  const std::optional<ClipboardTool> tool = _tool(failure);
  if (!tool) return {"", failure};
  if (tool->paste.empty()) {
    return {"", ClipboardFailure{ClipboardFailure::Kind::copy_only, filename(tool->copy.front()), 0,
                                 0, ""}};
  }
  const std::string& program = tool->paste.front();
  CaptureOptions options;
  options.capture_stderr = true;
  options.time_limit = kClipboardLimit;
  options.max_output = CLIPBOARD_READ_LIMIT;
  options.environment = tool->environment;
  CaptureResult result;
  try {
    result = run_capture(tool->paste, options);
  } catch (const std::system_error& error) {
    return {"", _not_started(program, error)};
  }
  if (result.timed_out) {
    return {"",
            ClipboardFailure{ClipboardFailure::Kind::timed_out, program, 0, kClipboardSeconds, ""}};
  }
  if (result.status == 0) return {std::move(result.out), std::nullopt, result.truncated};
  if (_says_nothing_there(result)) return {"", std::nullopt};
  return {"", ClipboardFailure{ClipboardFailure::Kind::exited, program, result.status, 0,
                               _first_line(result.err)}};
}

}  // namespace vantrel::sys
