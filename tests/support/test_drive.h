// A drive letter for tests on Windows, mapped by the test harness to a scratch folder.
#pragma once

#include <cstddef>
#include <string>

namespace vantrel::testing {

/// The drive named by the `which`-th letter of VANTREL_TEST_DRIVE (letters such as "GH"; the
/// first by default), emptied when made and when destroyed. Usable only when the variable
/// names that many letters and the drive's root holds the marker file ".vantrel-test-drive"
/// that the harness put there: nothing is ever deleted from a drive without it. Tests skip
/// when `usable()` is false.
class TestDrive {
 public:
  explicit TestDrive(size_t which = 0);
  ~TestDrive();
  TestDrive(const TestDrive&) = delete;
  TestDrive& operator=(const TestDrive&) = delete;

  bool usable() const { return !root_.empty(); }
  /// The drive's root in Windows form ("G:\").
  const std::string& root() const { return root_; }
  /// `root()` joined with a relative path.
  std::string operator/(const std::string& relative) const;

 private:
  void clear() const;
  std::string root_;
};

}  // namespace vantrel::testing
