#include "vantrel/sys/fs.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <system_error>

#include "vantrel/sys/text.h"

namespace fs = std::filesystem;

namespace vantrel::sys {

fs::path to_path(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string from_path(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

namespace {

// The conversion that comes back whole; no value where it does not (Windows only).
std::optional<fs::path> _converted(std::string_view utf8) {
  try {
    fs::path path = to_path(utf8);
    // The text must come back whole: libstdc++ for MinGW turns the UTF-8 spelling of a
    // surrogate (which is no UTF-8) into that surrogate, and the name it makes has no text.
    if (from_path(path) != utf8) return std::nullopt;
    return path;
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<fs::path> to_path_checked(std::string_view utf8) {
  // The system would read the name only up to a NUL: some other file's.
  if (utf8.find('\0') != std::string_view::npos) return std::nullopt;
  return _converted(utf8);
}

std::optional<std::string> from_path_checked(const fs::path& path) {
  try {
    return from_path(path);
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

namespace {

// The path the text operations parse: where the text does not convert, its UTF-8 repaired
// (each invalid sequence as U+FFFD), so that the separators and the root still read as written.
fs::path _parsed(std::string_view utf8) {
  if (std::optional<fs::path> path = _converted(utf8)) return std::move(*path);
  return to_path(utf8_sanitize(utf8));
}

bool _is_sep(char c) { return c == '/' || c == static_cast<char>(fs::path::preferred_separator); }

// Only a text with a separator or a drive's colon can be absolute; the walk joins every name
// of a mount, so the usual plain name is not parsed as a path.
bool _may_be_absolute(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return _is_sep(c) || c == ':'; });
}

}  // namespace

std::string join(std::string_view base, std::string_view name) {
  if (name.empty()) return std::string(base);
  if (base.empty() || (_may_be_absolute(name) && _parsed(name).is_absolute())) {
    return std::string(name);
  }
  std::string out(base);
  if (!_is_sep(out.back())) out += static_cast<char>(fs::path::preferred_separator);
  size_t start = 0;
  while (start < name.size() && _is_sep(name[start])) ++start;
  out.append(name.substr(start));
  return out;
}

std::string parent(std::string_view path) {
  const fs::path p = _parsed(path);
  if (!p.has_relative_path()) return std::string(path);
  fs::path up = p.parent_path();
  if (up.empty()) return ".";
  return from_path(up);
}

std::string filename(std::string_view path) { return from_path(_parsed(path).filename()); }

std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> out;
  // Separators made native in the text first: path::make_preferred leaves the parsed root
  // directory of "C:/x" as "/" (libstdc++ for MinGW), so the two spellings would differ.
  std::string text(path);
  std::replace(text.begin(), text.end(), '/', static_cast<char>(fs::path::preferred_separator));
  for (const fs::path& part : _parsed(text)) {
    std::string name = from_path(part);
    if (!name.empty()) out.push_back(std::move(name));
  }
  return out;
}

std::string drive_root(char letter) {
  return std::string{letter, ':', static_cast<char>(fs::path::preferred_separator)};
}

bool exists(std::string_view path) {
  const std::optional<fs::path> native = to_path_checked(path);
  std::error_code ec;
  return native && fs::exists(*native, ec);
}

bool is_symlink(std::string_view path) {
  const std::optional<fs::path> native = to_path_checked(path);
  std::error_code ec;
  return native && fs::is_symlink(fs::symlink_status(*native, ec));
}

bool is_dir(std::string_view path) {
  const std::optional<fs::path> native = to_path_checked(path);
  std::error_code ec;
  return native && fs::is_directory(*native, ec);
}

bool is_regular_file(std::string_view path) {
  const std::optional<fs::path> native = to_path_checked(path);
  std::error_code ec;
  return native && fs::is_regular_file(*native, ec);
}

std::optional<std::string> resolved(std::string_view path) {
  const std::optional<fs::path> native = to_path_checked(path);
  if (!native) return std::nullopt;
  std::error_code ec;
  fs::path out = fs::weakly_canonical(fs::absolute(*native, ec), ec);
  if (ec) return std::nullopt;
  // A link may lead to a name that has no text.
  std::optional<std::string> resolved_text = from_path_checked(out);
  if (!resolved_text) return std::nullopt;
  std::string text = std::move(*resolved_text);
  // weakly_canonical keeps a trailing separator when the missing rest had one.
  while (text.size() > 1 && _is_sep(text.back()) && to_path(text).has_relative_path()) {
    text.pop_back();
  }
  return text;
}

std::optional<std::int64_t> mtime_ns(std::string_view path) {
  const std::optional<fs::path> native = to_path_checked(path);
  if (!native) return std::nullopt;
  std::error_code ec;
  const auto t = fs::last_write_time(*native, ec);
  if (ec) return std::nullopt;
  // The file clock's epoch is not the Unix one (libstdc++ puts it in 2174); convert, so that
  // real times compare above 0.
  const auto since_unix = std::chrono::file_clock::to_sys(t).time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(since_unix).count();
}

std::optional<std::string> read_small_file(std::string_view path, std::size_t max_bytes) {
  const std::optional<fs::path> native = to_path_checked(path);
  std::error_code ec;
  if (!native || !fs::is_regular_file(*native, ec)) return std::nullopt;
  std::ifstream in(*native, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (text.size() > max_bytes) return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  return text;
}

}  // namespace vantrel::sys
