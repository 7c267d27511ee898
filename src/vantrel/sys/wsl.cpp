#include "vantrel/sys/wsl.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

#include "vantrel/sys/env.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/mount_table.h"
#include "vantrel/sys/platform.h"

namespace vantrel::sys {

namespace {

constexpr std::size_t kMaxSmallFileBytes = 64 * 1024;
constexpr std::string_view kDefaultMountRoot = "/mnt/";

char _upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
char _lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
bool _is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool _is_separator(char c) { return c == '\\' || c == '/'; }

// The letter of a drive's root written "G:", "G:\" or "G:/"; none for anything else (a folder
// of a drive, a UNC path).
std::optional<char> _root_letter(std::string_view text) {
  if (text.size() < 2 || text.size() > 3 || !_is_letter(text[0]) || text[1] != ':') return {};
  if (text.size() == 3 && !_is_separator(text[2])) return {};
  return _upper(text[0]);
}

// The value of `key` in a 9p mount's `aname=drvfs;path=G:\;uid=…` options: up to the next ';'
// or ','.
std::optional<std::string_view> _drvfs_option(std::string_view options, std::string_view key) {
  std::size_t at = 0;
  while ((at = options.find(key, at)) != std::string_view::npos) {
    if (at == 0 || options[at - 1] == ';' || options[at - 1] == ',') {
      std::string_view value = options.substr(at + key.size());
      return value.substr(0, value.find_first_of(";,"));
    }
    at += key.size();
  }
  return {};
}

// The drive letter whose root `entry` mounts, if it is one.
std::optional<char> _drive_letter(const MountEntry& entry) {
  if (entry.root != "/") return {};
  if (entry.fstype == "9p") {
    const std::optional<std::string_view> aname = _drvfs_option(entry.super_options, "aname=");
    if (!aname || *aname != "drvfs") return {};
    const std::optional<std::string_view> path = _drvfs_option(entry.super_options, "path=");
    return _root_letter(path ? *path : std::string_view(entry.source));
  }
  if (entry.fstype == "drvfs") return _root_letter(entry.source);
  if (entry.fstype == "virtiofs") {
    constexpr std::string_view kTag = "drvfs";
    if (entry.source.compare(0, kTag.size(), kTag) != 0) return {};
    const std::string tag = entry.source.substr(kTag.size());
    return _root_letter(tag.size() == 1 ? tag + ":" : tag);
  }
  return {};
}

// Whether `path` is `folder` or lies below it; `rest` gets what follows, without its leading
// separator.
bool _below(std::string_view path, std::string_view folder, std::string_view& rest) {
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  if (path.compare(0, folder.size(), folder) != 0) return false;
  rest = path.substr(folder.size());
  if (folder == "/") return true;
  if (!rest.empty() && rest.front() != '/') return false;
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  return true;
}

// The folder holding `path`, with its trailing '/' ("/mnt/g" → "/mnt/", "/g" → "/").
std::string_view _parent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path.substr(0, path.rfind('/') + 1);
}

std::string _trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
      text.back() == text.front()) {
    text = text.substr(1, text.size() - 2);
  }
  return std::string(text);
}

// `[automount] root` of /etc/wsl.conf, as written; empty when it is not set.
std::string _configured_root() {
  const std::optional<std::string> text = read_small_file("/etc/wsl.conf", kMaxSmallFileBytes);
  if (!text) return {};
  std::string_view rest = *text;
  bool in_automount = false;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string line = _trimmed(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      in_automount = _trimmed(line.substr(1, line.find(']') - 1)) == "automount";
      continue;
    }
    const std::size_t equals = line.find('=');
    if (in_automount && equals != std::string::npos && _trimmed(line.substr(0, equals)) == "root") {
      return _trimmed(line.substr(equals + 1));
    }
  }
  return {};
}

// `path` as one word of a POSIX shell's command: as it is when it holds only characters that
// no shell reads specially, else in single quotes.
std::string _shell_word(std::string_view path) {
  const bool plain = std::all_of(path.begin(), path.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("/._-+").find(c) != std::string_view::npos;
  });
  if (plain && !path.empty()) return std::string(path);
  std::string out = "'";
  for (const char c : path) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

bool is_wsl() {
  if constexpr (kPlatform != Platform::other) {
    return false;
  } else {
    static const bool wsl = [] {
      const std::optional<std::string> distro = get_env("WSL_DISTRO_NAME");
      if (distro && !distro->empty()) return true;
      std::optional<std::string> release =
          read_small_file("/proc/sys/kernel/osrelease", kMaxSmallFileBytes);
      if (!release) return false;
      std::transform(release->begin(), release->end(), release->begin(), _lower);
      return release->find("microsoft") != std::string::npos;
    }();
    return wsl;
  }
}

std::vector<WindowsDriveMount> _drive_mounts_in(const std::vector<MountEntry>& table) {
  std::vector<WindowsDriveMount> drives;
  for (const MountEntry& entry : table) {
    const std::optional<char> letter = _drive_letter(entry);
    if (!letter) continue;
    const bool known = std::any_of(drives.begin(), drives.end(),
                                   [&](const WindowsDriveMount& d) { return d.letter == *letter; });
    if (!known) drives.push_back({*letter, entry.mount_point});
  }
  return drives;
}

std::vector<WindowsDriveMount> windows_drive_mounts() {
  if constexpr (kPlatform != Platform::other) {
    return {};
  } else {
    return _drive_mounts_in(mount_table());
  }
}

std::optional<std::string> _windows_path_in(const std::vector<WindowsDriveMount>& drives,
                                            std::string_view linux_path) {
  if (linux_path.empty() || linux_path.front() != '/') return {};
  const WindowsDriveMount* best = nullptr;
  std::string_view best_rest;
  for (const WindowsDriveMount& drive : drives) {
    std::string_view rest;
    if (_below(linux_path, drive.mount_point, rest) &&
        (!best || drive.mount_point.size() > best->mount_point.size())) {
      best = &drive;
      best_rest = rest;
    }
  }
  // A name holding a backslash cannot be on a Windows drive.
  if (!best || best_rest.find('\\') != std::string_view::npos) return {};
  while (!best_rest.empty() && best_rest.back() == '/') best_rest.remove_suffix(1);
  std::string out{best->letter, ':', '\\'};
  for (const char c : best_rest) out += c == '/' ? '\\' : c;
  return out;
}

std::optional<std::string> windows_path_of(std::string_view linux_path) {
  return _windows_path_in(windows_drive_mounts(), linux_path);
}

std::optional<std::string> _linux_path_in(const std::vector<WindowsDriveMount>& drives,
                                          std::string_view windows_path) {
  constexpr std::string_view kLongPrefix = "\\\\?\\";
  if (windows_path.compare(0, kLongPrefix.size(), kLongPrefix) == 0) {
    windows_path.remove_prefix(kLongPrefix.size());
  }
  if (windows_path.size() < 2 || !_is_letter(windows_path[0]) || windows_path[1] != ':') return {};
  std::string_view rest = windows_path.substr(2);
  if (!rest.empty() && !_is_separator(rest.front())) return {};  // "G:folder": relative
  while (!rest.empty() && _is_separator(rest.front())) rest.remove_prefix(1);
  while (!rest.empty() && _is_separator(rest.back())) rest.remove_suffix(1);
  const char letter = _upper(windows_path[0]);
  for (const WindowsDriveMount& drive : drives) {
    if (drive.letter != letter) continue;
    std::string out = drive.mount_point;
    if (rest.empty()) return out;
    if (out.back() != '/') out += '/';
    for (const char c : rest) out += c == '\\' ? '/' : c;
    return out;
  }
  return {};
}

std::optional<std::string> linux_path_of(std::string_view windows_path) {
  return _linux_path_in(windows_drive_mounts(), windows_path);
}

std::string _mount_root_of(const std::vector<WindowsDriveMount>& drives, std::string root) {
  if (!drives.empty()) {
    const std::string_view parent = _parent(drives.front().mount_point);
    const bool shared = std::all_of(drives.begin(), drives.end(), [&](const WindowsDriveMount& d) {
      return _parent(d.mount_point) == parent;
    });
    if (shared) return std::string(parent);
  }
  if (root.empty() || root.front() != '/') return std::string(kDefaultMountRoot);
  if (root.back() != '/') root += '/';
  return root;
}

std::string drive_mount_root() {
  return _mount_root_of(windows_drive_mounts(), _configured_root());
}

std::string mount_command(char letter) {
  const std::string folder = _shell_word(drive_mount_root() + _lower(letter));
  const std::string drive{_upper(letter), ':'};
  return "sudo mkdir -p " + folder + " && sudo mount -t drvfs " + drive + " " + folder;
}

}  // namespace vantrel::sys
