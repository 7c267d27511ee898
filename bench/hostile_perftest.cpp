// Huge addresses: parsing and link unwrapping must stay linear in the size of the input: each
// step of the range is four times the size and should take about four times as long. Parsing
// copies the address a few times, so its last step (16 MiB, beyond the caches) costs more and
// the fitted complexity line can read N^2; compare the steps themselves.
#include <benchmark/benchmark.h>

#include <string>

#include "vantrel/link.h"
#include "vantrel/urlparse.h"

namespace {

void BM_ParseHugeAddress(benchmark::State& state) {
  std::string url = "https://drive.google.com/drive/";
  url.resize(static_cast<size_t>(state.range(0)), '/');
  url += "folders/X";
  for (auto _ : state) benchmark::DoNotOptimize(vantrel::urlparse::parse_drive_url(url));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseHugeAddress)->RangeMultiplier(4)->Range(1 << 16, 1 << 24)->Complexity();

void BM_UnwrapLinkOfManyPairs(benchmark::State& state) {
  std::string link = "vantrel://open?";
  while (link.size() < static_cast<size_t>(state.range(0))) link += "k%41=v%42&";
  link += "url=https%3A%2F%2Fdrive.google.com%2Fdrive%2Ffolders%2FX";
  for (auto _ : state) benchmark::DoNotOptimize(vantrel::urlparse::unwrap_protocol_url(link));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_UnwrapLinkOfManyPairs)->RangeMultiplier(4)->Range(1 << 16, 1 << 24)->Complexity();

}  // namespace
