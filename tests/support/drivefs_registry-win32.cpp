#include <gtest/gtest.h>
#include <windows.h>

#include "support/drivefs_registry.h"
#include "support/testing.h"
#include "vantrel/sys/env.h"

namespace vantrel::testing {

namespace {

RunResult _reg(const std::vector<std::string>& args) {
  RunOptions options;
  options.env = system_env();
  return run_binary(sys::get_env("SystemRoot").value_or("C:\\windows") + "\\system32\\reg.exe",
                    args, options);
}

}  // namespace

DriveFsRegistry::DriveFsRegistry() { clear(); }

DriveFsRegistry::~DriveFsRegistry() { clear(); }

void DriveFsRegistry::set(const std::string& key, const std::string& value, const std::string& text,
                          const std::string& type) const {
  const RunResult r = _reg({"add", key, "/v", value, "/t", type, "/d", text, "/f"});
  EXPECT_EQ(r.status, 0) << "reg add " << key << " /v " << value << ": " << r.out << r.err;
}

void DriveFsRegistry::remove(const std::string& key, const std::string& value) const {
  const RunResult r = _reg({"delete", key, "/v", value, "/f"});
  EXPECT_EQ(r.status, 0) << "reg delete " << key << " /v " << value << ": " << r.out << r.err;
}

// Through the API: three more runs of reg for every test would only cost time.
void DriveFsRegistry::clear() const {
  ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Google\\DriveFS");
  ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Policies\\Google\\DriveFS");
  ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Google\\DriveFS");
}

}  // namespace vantrel::testing
