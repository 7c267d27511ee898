// sh_quote read back by real shells: every sample of the quoting fuzz corpus, handed to a
// shell as one word of a command, must reach the program as the original bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/testing.h"
#include "vantrel/openers.h"
#include "vantrel/quoting.h"
#include "vantrel/sys/platform.h"
#include "vantrel/sys/process.h"

namespace vantrel::openers {
namespace {

std::vector<std::filesystem::path> corpus_files() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry :
       std::filesystem::directory_iterator(VANTREL_SOURCE_DIR "/fuzz/corpus/quoting")) {
    files.push_back(entry.path());
  }
  return files;
}

TEST(ShQuote, RealShellsReadTheCorpusBackAsItsBytes) {
  if (sys::kSimulated) GTEST_SKIP() << "the same code as the native build";
  if (testing::on_windows()) GTEST_SKIP() << "no POSIX shell on Windows";
  const std::vector<std::filesystem::path> files = corpus_files();
  ASSERT_GE(files.size(), 8u);
  // A few hostile words beside the corpus: expansions, globs and a quote right at the end.
  std::vector<std::string> samples = {"'", "a'", "'a", "\\'", "$'x'", "*", "~", "-n"};
  for (const auto& file : files) samples.push_back(testing::read_file(file.string()));

  for (const std::string shell : {"/bin/sh", "/bin/bash"}) {
    for (const std::string& sample : samples) {
      if (sample.find('\0') != std::string::npos) continue;  // no argument can hold a NUL
      SCOPED_TRACE(shell + " reading " + sh_quote(sample));
      // printf's format is fixed; the sample is its only argument, as one word.
      const sys::CaptureResult run =
          sys::run_capture({shell, "-c", "printf '%s' " + sh_quote(sample)}, {});
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out, sample);
    }
  }
}

}  // namespace
}  // namespace vantrel::openers
