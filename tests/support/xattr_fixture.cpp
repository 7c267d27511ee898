#include "support/xattr_fixture.h"

#include <cstdlib>
#include <cstring>

#include "support/testing.h"

namespace vantrel::testing {

std::string xattrs_refused(const std::string& dir) {
  const std::string probe = dir + "/.xattr-probe";
  write_file(probe);
  const int error = set_xattr(probe, "org.example.probe", "1");
  remove_all(probe);
  if (error == 0) return "";
  return "the file system of " + dir + " refuses user extended attributes (" +
         std::strerror(error) + "); the walk's tests need them";
}

bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace vantrel::testing
