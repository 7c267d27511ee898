#include "support/testing.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "vantrel/sys/env.h"
#include "vantrel/sys/fs.h"

namespace fs = std::filesystem;

namespace vantrel::testing {

TempDir::~TempDir() {
  std::error_code ec;
  // Make everything removable again (tests may take away permissions).
  for (auto it = fs::recursive_directory_iterator(
           sys::to_path(path_), fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::remove_all(sys::to_path(path_), ec);
}

std::string TempDir::operator/(const std::string& relative) const {
  // Joined with this system's separator throughout, as the tool joins paths.
  return sys::from_path((sys::to_path(path_) / sys::to_path(relative)).make_preferred());
}

// Paths go through sys::to_path so that names outside ASCII are read as UTF-8 everywhere.
void make_dirs(const std::string& path) { fs::create_directories(sys::to_path(path)); }

void write_file(const std::string& path, const std::string& content) {
  fs::create_directories(sys::to_path(path).parent_path());
  std::ofstream out(sys::to_path(path), std::ios::binary);
  out << content;
}

void remove_all(const std::string& path) {
  std::error_code ec;
  fs::remove_all(sys::to_path(path), ec);
}

std::string read_file(const std::string& path) {
  std::ifstream in(sys::to_path(path), std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void make_symlink(const std::string& target, const std::string& link) {
  fs::create_directories(sys::to_path(link).parent_path());
  fs::create_symlink(sys::to_path(target), sys::to_path(link));
}

std::vector<FakeCall> read_fake_log(const std::string& log_path) {
  std::vector<FakeCall> calls;
  std::istringstream in(read_file(log_path));
  std::string line;
  while (std::getline(in, line)) {
    FakeCall call{std::string()};
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '\t') {
        call.emplace_back();
      } else if (c == '\\' && i + 1 < line.size()) {
        const char next = line[++i];
        call.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next;
      } else {
        call.back() += c;
      }
    }
    calls.push_back(std::move(call));
  }
  return calls;
}

std::vector<std::string> read_fake_cwd_log(const std::string& log_path) {
  std::vector<std::string> cwds;
  for (FakeCall& record : read_fake_log(log_path)) cwds.push_back(std::move(record.front()));
  return cwds;
}

ScopedEnv::~ScopedEnv() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      sys::set_env(name, *value);
    } else {
      sys::unset_env(name);
    }
  }
}

void ScopedEnv::set(const std::string& name, const std::string& value) {
  save(name);
  sys::set_env(name, value);
}

void ScopedEnv::unset(const std::string& name) {
  save(name);
  sys::unset_env(name);
}

void ScopedEnv::save(const std::string& name) {
  if (saved_.count(name)) return;
  saved_[name] = sys::get_env(name);
}

std::string make_fake_bin(const std::string& dir, const std::vector<std::string>& names) {
  fs::create_directories(dir);
  for (const std::string& name : names) fs::create_symlink(kFakeDir + "/" + name, dir + "/" + name);
  return dir;
}

bool names_ignore_case(const std::string& dir) {
  const std::string probe = sys::from_path(sys::to_path(dir) / "case-probe");
  write_file(probe);
  const bool ignored = fs::exists(sys::to_path(dir) / "CASE-PROBE");
  remove_all(probe);
  return ignored;
}

bool can_build_tree(const std::vector<std::string>& entries) {
  if (symlinks_available()) return true;
  for (const std::string& entry : entries) {
    if (entry.find(" -> ") != std::string::npos) return false;
  }
  return true;
}

void build_tree(const std::string& root, const std::vector<std::string>& entries) {
  // Names are UTF-8 on every system; sys::to_path keeps them so.
  const auto below_root = [&](const std::string& relative) {
    return sys::from_path((sys::to_path(root) / sys::to_path(relative)).make_preferred());
  };
  for (const std::string& entry : entries) {
    const size_t arrow = entry.find(" -> ");
    if (arrow != std::string::npos) {
      make_symlink(entry.substr(arrow + 4), below_root(entry.substr(0, arrow)));
    } else if (entry.ends_with('/')) {
      make_dirs(below_root(entry));
    } else {
      write_file(below_root(entry));
    }
  }
}

ScopedEnv::ScopedEnv(const std::map<std::string, std::optional<std::string>>& changes) {
  for (const auto& [name, value] : changes) {
    if (value) {
      set(name, *value);
    } else {
      unset(name);
    }
  }
}

ScopedCwd::ScopedCwd(const std::string& path) : saved_(sys::from_path(fs::current_path())) {
  fs::current_path(sys::to_path(path));
}

ScopedCwd::~ScopedCwd() {
  std::error_code ec;
  fs::current_path(sys::to_path(saved_), ec);
}

ScopedEnv::ScopedEnv(const std::string& name, const std::optional<std::string>& value)
    : ScopedEnv(std::map<std::string, std::optional<std::string>>{{name, value}}) {}

}  // namespace vantrel::testing
