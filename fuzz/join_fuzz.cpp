// sys::join on any two texts (split at the first NUL): a relative name adds exactly its own
// names to the base's, an absolute one replaces the base, an empty one leaves it; and the
// joined path's parent and last name give back the base and a single name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "vantrel/sys/fs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vantrel::sys::components;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  if (nul == std::string_view::npos) return 0;
  const std::string_view base = input.substr(0, nul);
  const std::string_view name = input.substr(nul + 1);

  const std::string joined = vantrel::sys::join(base, name);
  if (name.empty()) {
    FUZZ_CHECK(joined == base, input);
    return 0;
  }
  if (base.empty() || name.front() == '/') {
    FUZZ_CHECK(joined == name, input);
    return 0;
  }
  FUZZ_CHECK(joined.starts_with(base), input);
  // std::filesystem reads a base of separators alone ("//") as one name of its own, though
  // it is the root, as it reads the same separators in front of a name.
  const bool root_only = base.find_first_not_of('/') == std::string_view::npos;
  std::vector<std::string> expected = root_only ? components("/") : components(base);
  for (std::string& part : components(name)) expected.push_back(std::move(part));
  FUZZ_CHECK(components(joined) == expected, input);

  const bool single_name = name.find('/') == std::string_view::npos && name != "." && name != "..";
  if (single_name) {
    FUZZ_CHECK(vantrel::sys::filename(joined) == name, input);
    FUZZ_CHECK(components(vantrel::sys::parent(joined)) ==
                   (root_only ? components("/") : components(base)),
               input);
  }
  return 0;
}
