#include "vantrel/sys/fs.h"

#include <algorithm>
#include <chrono>
#include <system_error>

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

bool _is_sep(char c) { return c == '/' || c == static_cast<char>(fs::path::preferred_separator); }

}  // namespace

std::string join(std::string_view base, std::string_view name) {
  if (name.empty()) return std::string(base);
  if (base.empty() || to_path(name).is_absolute()) return std::string(name);
  std::string out(base);
  if (!_is_sep(out.back())) out += static_cast<char>(fs::path::preferred_separator);
  size_t start = 0;
  while (start < name.size() && _is_sep(name[start])) ++start;
  out.append(name.substr(start));
  return out;
}

std::string parent(std::string_view path) {
  const fs::path p = to_path(path);
  if (!p.has_relative_path()) return std::string(path);
  fs::path up = p.parent_path();
  if (up.empty()) return ".";
  return from_path(up);
}

std::string filename(std::string_view path) { return from_path(to_path(path).filename()); }

std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> out;
  // Separators made native in the text first: path::make_preferred leaves the parsed root
  // directory of "C:/x" as "/" (libstdc++ for MinGW), so the two spellings would differ.
  std::string text(path);
  std::replace(text.begin(), text.end(), '/', static_cast<char>(fs::path::preferred_separator));
  for (const fs::path& part : to_path(text)) {
    std::string name = from_path(part);
    if (!name.empty()) out.push_back(std::move(name));
  }
  return out;
}

std::string drive_root(char letter) {
  return std::string{letter, ':', static_cast<char>(fs::path::preferred_separator)};
}

bool exists(std::string_view path) {
  std::error_code ec;
  return fs::exists(to_path(path), ec);
}

bool is_symlink(std::string_view path) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(to_path(path), ec));
}

bool is_dir(std::string_view path) {
  std::error_code ec;
  return fs::is_directory(to_path(path), ec);
}

bool is_regular_file(std::string_view path) {
  std::error_code ec;
  return fs::is_regular_file(to_path(path), ec);
}

std::optional<std::string> resolved(std::string_view path) {
  std::error_code ec;
  fs::path out = fs::weakly_canonical(fs::absolute(to_path(path), ec), ec);
  if (ec) return std::nullopt;
  std::string text = from_path(out);
  // weakly_canonical keeps a trailing separator when the missing rest had one.
  while (text.size() > 1 && _is_sep(text.back()) && to_path(text).has_relative_path()) {
    text.pop_back();
  }
  return text;
}

std::optional<std::int64_t> mtime_ns(std::string_view path) {
  std::error_code ec;
  const auto t = fs::last_write_time(to_path(path), ec);
  if (ec) return std::nullopt;
  // The file clock's epoch is not the Unix one (libstdc++ puts it in 2174); convert, so that
  // real times compare above 0.
  const auto since_unix = std::chrono::file_clock::to_sys(t).time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(since_unix).count();
}

std::optional<std::vector<DirEntry>> list_dir(std::string_view path) {
  std::error_code ec;
  fs::directory_iterator it(to_path(path), ec);
  if (ec) return std::nullopt;
  std::vector<DirEntry> out;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    DirEntry entry;
    entry.name = from_path(it->path().filename());
    std::error_code type_ec;
    entry.is_symlink = it->is_symlink(type_ec);
    entry.is_dir = it->is_directory(type_ec);
    entry.is_regular = it->is_regular_file(type_ec);
    out.push_back(std::move(entry));
  }
  if (ec) return out.empty() ? std::nullopt : std::optional(std::move(out));
  return out;
}

}  // namespace vantrel::sys
