#include "support/testing.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "vantrel/sys/fs.h"

namespace fs = std::filesystem;

namespace vantrel::testing {

TempDir::~TempDir() {
  std::error_code ec;
  // Make everything removable again (tests may take away permissions).
  for (auto it = fs::recursive_directory_iterator(sys::to_path(path_), fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::remove_all(sys::to_path(path_), ec);
}

std::string TempDir::operator/(const std::string& relative) const {
  return sys::from_path(sys::to_path(path_) / sys::to_path(relative));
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

}  // namespace vantrel::testing
