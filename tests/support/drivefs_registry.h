// The registry keys where Drive for desktop and its administrators keep its settings, written
// in the tests' Wine prefix as they would be: with `reg add`. Windows only.
#pragma once

#include <string>

namespace vantrel::testing {

/// The user's settings of the client.
inline constexpr const char* kDriveFsUserKey = "HKCU\\Software\\Google\\DriveFS";
/// The administrators' policy, which wins over the user's settings.
inline constexpr const char* kDriveFsPolicyKey = "HKLM\\Software\\Policies\\Google\\DriveFS";
/// The machine's settings, which the user's win over.
inline constexpr const char* kDriveFsMachineKey = "HKLM\\Software\\Google\\DriveFS";

/// The three keys above, deleted when made and when destroyed, so that every test starts
/// from a registry without them and leaves none behind for the next.
class DriveFsRegistry {
 public:
  DriveFsRegistry();
  ~DriveFsRegistry();
  DriveFsRegistry(const DriveFsRegistry&) = delete;
  DriveFsRegistry& operator=(const DriveFsRegistry&) = delete;

  /// Sets `value` of `key` (one of the keys above) to `text` of registry type `type` through
  /// the system's `reg add`; a failure of it fails the test.
  void set(const std::string& key, const std::string& value, const std::string& text,
           const std::string& type = "REG_SZ") const;
  /// Deletes `value` of `key` through `reg delete`; a failure of it fails the test.
  void remove(const std::string& key, const std::string& value) const;

 private:
  void clear() const;
};

}  // namespace vantrel::testing
