// Extended attributes set by tests, where sys::read_xattr reads them.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::testing {

/// Sets the extended attribute `name` of `path` (of what it points to, for a link) to
/// `value`: "user." + `name` on Linux, `name` itself on macOS. Returns 0, or the errno of the
/// failure (ENOTSUP on Windows, which has no such attributes).
int set_xattr(const std::string& path, std::string_view name, std::string_view value);

/// The errno of reading an attribute that the entry does not have: ENODATA on Linux,
/// ENOATTR on macOS.
int no_attribute_error();

/// Why the file system holding `dir` cannot keep the attributes tests set (found by setting
/// one on a scratch file there), or "" when it can.
std::string xattrs_refused(const std::string& dir);

/// Whether the tests run under continuous integration (CI is "true"), where a missing
/// facility is a failure rather than a reason to skip.
bool in_ci();

}  // namespace vantrel::testing

/// In a GoogleTest test (or SetUp): ends it when `dir` cannot hold extended attributes: it fails
/// under CI and is skipped elsewhere, saying why either way.
#define VANTREL_REQUIRE_XATTRS(dir)                                                         \
  do {                                                                                      \
    const std::string vantrel_xattr_problem = ::vantrel::testing::xattrs_refused(dir);      \
    if (!vantrel_xattr_problem.empty()) {                                                   \
      if (::vantrel::testing::in_ci()) FAIL() << vantrel_xattr_problem;                     \
      GTEST_SKIP() << vantrel_xattr_problem;                                                \
    }                                                                                       \
  } while (false)
