// Running vantrel.exe in the Windows end-to-end tests: a user profile of its own, the fake
// programs first on PATH, and nothing else from this process's environment.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/testing.h"

namespace vantrel::testing {

/// The environment of one run: the system's variables, USERPROFILE and LOCALAPPDATA below
/// `profile`, PATH with the fake programs first, and the fake log.
inline std::map<std::string, std::string> windows_env(const std::string& profile,
                                                      const std::string& fake_log = "") {
  std::map<std::string, std::string> env = system_env();
  env["USERPROFILE"] = profile;
  env["LOCALAPPDATA"] = profile + "\\AppData\\Local";
  env["PATH"] = fake_path();
  if (!fake_log.empty()) env["VANTREL_FAKE_LOG"] = fake_log;
  return env;
}

/// Runs vantrel.exe with `args` in `env`, from `cwd`.
inline RunResult run_vantrel(const std::vector<std::string>& args,
                             const std::map<std::string, std::string>& env,
                             const std::string& cwd) {
  RunOptions options;
  options.env = env;
  options.cwd = cwd;
  return run_binary(kVantrel, args, options);
}

}  // namespace vantrel::testing
