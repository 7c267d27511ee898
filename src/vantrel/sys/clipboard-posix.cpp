#include <chrono>
#include <system_error>
#include <vector>

#include "vantrel/sys/clipboard.h"
#include "vantrel/sys/env.h"
#include "vantrel/sys/platform.h"
#include "vantrel/sys/process.h"

namespace vantrel::sys {

namespace {

// How long the clipboard's program may take: it starts, takes the text and hands it over.
constexpr std::chrono::seconds kClipboardLimit{5};
constexpr size_t kMaxClipboardText = 1 << 20;

// pbcopy and pbpaste pick the text's encoding from the locale; a program started from the
// Finder or a browser has none, and Japanese would be garbled. LC_ALL would override them.
const std::vector<std::string> kUtf8Locale = {"LANG=en_US.UTF-8", "LC_CTYPE=en_US.UTF-8", "LC_ALL"};

// One way to the clipboard: the program that writes it, the one that reads it, and the
// environment they need.
struct ClipboardTool {
  std::vector<std::string> copy;
  std::vector<std::string> paste;
  std::vector<std::string> environment;
};

bool _set(const char* name) { return !get_env(name).value_or("").empty(); }

// The way to the clipboard here, or the failure naming what was looked for.
std::optional<ClipboardTool> _tool(ClipboardFailure& failure) {
  failure = {ClipboardFailure::Kind::unavailable, ""};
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
  return std::nullopt;
}

std::string _program_failed(const std::string& program, std::optional<int> status) {
  return status ? describe_run(program, *status)
                : "'" + program + "' did not end within " +
                      std::to_string(kClipboardLimit.count()) + " s";
}

}  // namespace

std::optional<ClipboardFailure> write_clipboard(std::string_view text) {
  ClipboardFailure failure;
  const std::optional<ClipboardTool> tool = _tool(failure);
  if (!tool) return failure;
  try {
    const std::optional<int> status =
        run_feeding(tool->copy, text, tool->environment, kClipboardLimit);
    if (status == 0) return std::nullopt;
    return ClipboardFailure{ClipboardFailure::Kind::failed,
                            _program_failed(tool->copy.front(), status)};
  } catch (const std::system_error& error) {
    return ClipboardFailure{ClipboardFailure::Kind::failed, error.what()};
  }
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
  return {find_executable(program).value_or(program), std::nullopt};
}

ClipboardText read_clipboard() {
  ClipboardFailure failure;
  const std::optional<ClipboardTool> tool = _tool(failure);
  if (!tool) return {"", failure};
  CaptureOptions options;
  options.discard_stderr = true;
  options.time_limit = kClipboardLimit;
  options.max_output = kMaxClipboardText;
  options.environment = tool->environment;
  try {
    CaptureResult result = run_capture(tool->paste, options);
    // An empty clipboard is no failure: wl-paste and xclip end with status 1 for it.
    if (result.timed_out) {
      return {"", ClipboardFailure{ClipboardFailure::Kind::failed,
                                   _program_failed(tool->paste.front(), std::nullopt)}};
    }
    return {result.status == 0 ? std::move(result.out) : std::string(), std::nullopt};
  } catch (const std::system_error& error) {
    return {"", ClipboardFailure{ClipboardFailure::Kind::failed, error.what()}};
  }
}

}  // namespace vantrel::sys
