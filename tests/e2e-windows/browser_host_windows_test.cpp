// vantrel-browser-host.exe under Windows (or Wine): its pipes carry bytes untranslated both
// ways, and the programs it starts keep running after it has answered and ended.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "e2e-windows/windows_run.h"
#include "support/testing.h"

namespace vantrel::testing {
namespace {

const std::string kOrigin = "chrome-extension://oeiacmdamoaggklonnndhoinkaioegan/";

std::string length_bytes(size_t length) {
  const auto value = static_cast<std::uint32_t>(length);
  std::string out(sizeof value, '\0');
  std::memcpy(out.data(), &value, sizeof value);
  return out;
}

// A JSON string's inside for a Windows path: each backslash doubled.
std::string json_path(const std::string& path) {
  std::string out;
  for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

RunResult run_host(const std::string& input, const std::map<std::string, std::string>& env,
                   const std::string& cwd) {
  RunOptions options;
  options.env = env;
  options.cwd = cwd;
  options.stdin_text = input;
  return run_binary(kBrowserHost, {kOrigin, "--parent-window=0"}, options);
}

// Text mode would read 0x1A as the end of the input and write 0x0A as 0x0D 0x0A. The request's
// length is 0x0D1A and its JSON holds CR LF; the profile's name is padded until the answer's
// length ends in the byte 0x0A.
TEST(WindowsBrowserHost, CarriesBytesUntranslatedBothWays) {
  TempDir tmp;
  std::string profile = tmp / "Users\\me";
  std::string answer;
  for (;; profile += 'x') {
    answer = "{\"ok\": true, \"path\": \"" + json_path(profile + "\\Google Drive\\My Drive") +
             "\", \"note\": null, \"source\": \"my_drive\"}";
    if (answer.size() % 256 == 0x0A) break;
  }
  make_dirs(profile + "\\Google Drive\\My Drive");

  std::string request =
      "{\"url\":\r\n\"https://drive.google.com/drive/my-drive\",\r\n\"open\": \"none\"}";
  request.append(0x0D1A - request.size(), '\n');
  const RunResult run = run_host(length_bytes(request.size()) + request,
                                 windows_env(profile, tmp / "fake.log"), tmp.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, length_bytes(answer.size()) + answer);
}

// Explorer here runs until the test lets it go: the answer came while it ran, and its word
// afterwards shows that the host's end did not end it.
TEST(WindowsBrowserHost, AnswersWhileTheProgramsRunAndLeavesThemRunning) {
  TempDir tmp;
  const std::string profile = tmp / "Users\\me";
  const std::string my_drive = profile + "\\Google Drive\\My Drive";
  make_dirs(my_drive);
  std::map<std::string, std::string> env = windows_env(profile, tmp / "fake.log");
  env["VANTREL_FAKE_EXPLORER_WAIT_FOR"] = tmp / "release";
  env["VANTREL_FAKE_EXPLORER_DONE"] = tmp / "done";
  const std::string request = "{\"url\": \"https://drive.google.com/drive/my-drive\"}";
  const RunResult run = run_host(length_bytes(request.size()) + request, env, tmp.path());
  const std::string answer = "{\"ok\": true, \"path\": \"" + json_path(my_drive) +
                             "\", \"note\": null, \"source\": \"my_drive\"}";
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, length_bytes(answer.size()) + answer);
  EXPECT_EQ(read_file(tmp / "done"), "");

  write_file(tmp / "release");
  for (int i = 0; i < 3000 && read_file(tmp / "done").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(read_file(tmp / "done"), "done");
  EXPECT_EQ(read_fake_log(tmp / "fake.log"), (std::vector<FakeCall>{{"explorer", my_drive}}));
}

}  // namespace
}  // namespace vantrel::testing
