#include <filesystem>

#include "support/test_drive.h"
#include "vantrel/sys/env.h"
#include "vantrel/sys/fs.h"

namespace fs = std::filesystem;

namespace vantrel::testing {

namespace {
constexpr const char* kMarker = ".vantrel-test-drive";
}  // namespace

TestDrive::TestDrive(size_t which) {
  const std::string letters = sys::get_env("VANTREL_TEST_DRIVE").value_or("");
  if (which >= letters.size()) return;
  const std::string root = sys::drive_root(letters[which]);
  if (!sys::is_regular_file(sys::join(root, kMarker))) return;
  root_ = root;
  clear();
}

TestDrive::~TestDrive() {
  if (usable()) clear();
}

std::string TestDrive::operator/(const std::string& relative) const {
  return sys::join(root_, relative);
}

void TestDrive::clear() const {
  std::error_code ec;
  for (fs::directory_iterator it(sys::to_path(root_), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().filename() == kMarker) continue;
    std::error_code remove_ec;
    fs::remove_all(it->path(), remove_ec);
  }
}

}  // namespace vantrel::testing
