#include <benchmark/benchmark.h>

#include <string>

#include "vantrel/link.h"
#include "vantrel/urlparse.h"

namespace {

void BM_ParseFolderAddress(benchmark::State& state) {
  const std::string url = "https://drive.google.com/drive/u/0/folders/1AbCdEfGhIjKlMnOpQrStUvWxYz";
  for (auto _ : state) benchmark::DoNotOptimize(vantrel::urlparse::parse_drive_url(url));
}
BENCHMARK(BM_ParseFolderAddress);

// `--paste` on 1 MiB of clipboard text made to cost the most, the genuine address at its end:
// one unit repeated without a separator, so that every scheme begins a candidate that runs to
// the end of the text unless candidates end where the next begins.
void BM_FindDriveAddressAdversarial(benchmark::State& state) {
  struct Text {
    const char* label;
    const char* unit;
  };
  const Text kTexts[] = {
      {"schemes", "https://"},
      {"links", "vantrel:"},
      {"Drive hosts naming nothing", "https://drive.google.com/drive/home/"},
      {"lookalike hosts", "https://drive.google.com.evil.example/drive/folders/1Evil?next="},
      {"one long address", "0123456789abcdef"},
  };
  const Text& text = kTexts[state.range(0)];
  std::string clipboard = state.range(0) == 4 ? "https://drive.google.com/open?id=" : "";
  while (clipboard.size() < (1 << 20)) clipboard += text.unit;
  clipboard += " https://drive.google.com/drive/folders/1AbC";
  state.SetLabel(text.label);
  for (auto _ : state) {
    benchmark::DoNotOptimize(vantrel::urlparse::find_drive_address(clipboard));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * clipboard.size()));
}
BENCHMARK(BM_FindDriveAddressAdversarial)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace
