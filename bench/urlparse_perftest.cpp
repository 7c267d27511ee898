#include <benchmark/benchmark.h>

#include <string>

#include "vantrel/urlparse.h"

namespace {

void BM_ParseFolderAddress(benchmark::State& state) {
  const std::string url = "https://drive.google.com/drive/u/0/folders/1AbCdEfGhIjKlMnOpQrStUvWxYz";
  for (auto _ : state) benchmark::DoNotOptimize(vantrel::urlparse::parse_drive_url(url));
}
BENCHMARK(BM_ParseFolderAddress);

}  // namespace
