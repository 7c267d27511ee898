#include "vantrel/sys/mount_table.h"

#include <cstddef>
#include <optional>

#include "vantrel/sys/fs.h"
#include "vantrel/sys/path_compare.h"
#include "vantrel/sys/wsl.h"

namespace vantrel::sys {

namespace {

// A table larger than this is not read (a machine with tens of thousands of mounts).
constexpr std::size_t kMaxTableBytes = 16 * 1024 * 1024;

bool _is_octal(char c) { return c >= '0' && c <= '7'; }

// A field with its \ooo escapes decoded; a backslash not followed by three octal digits stays.
std::string _unescaped(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && _is_octal(field[i + 1]) &&
        _is_octal(field[i + 2]) && _is_octal(field[i + 3])) {
      const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
      out.push_back(static_cast<char>(value & 0xFF));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

std::vector<std::string_view> _fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// One line: ID PARENT MAJ:MIN ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - FSTYPE SOURCE SUPER.
std::optional<MountEntry> _entry(std::string_view line) {
  const std::vector<std::string_view> fields = _fields(line);
  std::size_t dash = 6;
  while (dash < fields.size() && fields[dash] != "-") ++dash;
  if (dash + 2 >= fields.size()) return std::nullopt;  // no separator, or no type and source
  MountEntry entry;
  entry.root = _unescaped(fields[3]);
  entry.mount_point = _unescaped(fields[4]);
  entry.fstype = _unescaped(fields[dash + 1]);
  entry.source = _unescaped(fields[dash + 2]);
  if (dash + 3 < fields.size()) entry.super_options = _unescaped(fields[dash + 3]);
  return entry;
}

}  // namespace

std::vector<MountEntry> parse_mount_table(std::string_view text) {
  std::vector<MountEntry> entries;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (std::optional<MountEntry> entry = _entry(line)) entries.push_back(std::move(*entry));
  }
  return entries;
}

const std::vector<MountEntry>& mount_table() {
  static const std::vector<MountEntry> table = [] {
    const std::optional<std::string> text = read_small_file(mount_table_file(), kMaxTableBytes);
    return text ? parse_mount_table(*text) : std::vector<MountEntry>{};
  }();
  return table;
}

const MountEntry* holding_mount(const std::vector<MountEntry>& table, std::string_view path) {
  const MountEntry* found = nullptr;
  std::size_t depth = 0;
  for (const MountEntry& entry : table) {
    if (!is_within(path, entry.mount_point)) continue;
    const std::size_t entry_depth = components(entry.mount_point).size();
    // A later mount on the same point hides the earlier one.
    if (found == nullptr || entry_depth >= depth) {
      found = &entry;
      depth = entry_depth;
    }
  }
  return found;
}

bool shares_no_maps(const std::vector<MountEntry>& table, std::string_view path) {
  const MountEntry* entry = holding_mount(table, path);
  if (entry == nullptr) return false;
  if (entry->fstype == "9p" || entry->fstype == "drvfs") return true;
  return entry->fstype == "virtiofs" && entry->source.starts_with("drvfs");
}

bool shares_no_maps(std::string_view path) {
  // Only Linux under Windows mounts such file systems for its own files' sake; elsewhere the
  // table is not even read.
  if (!is_wsl()) return false;
  const std::vector<MountEntry>& table = mount_table();
  return !table.empty() && shares_no_maps(table, resolved_or_self(path));
}

}  // namespace vantrel::sys
