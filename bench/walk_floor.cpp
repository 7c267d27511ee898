// `walk_floor ROOT`: the bare loop of walk_floor.h over ROOT, reading the item-id attribute;
// prints the entries examined and how many carried it. scripts/bench times it beside the tool.
#include <cstdio>
#include <string>

#include "walk_floor.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: walk_floor ROOT\n");
    return 2;
  }
  long hits = 0;
  const long entries =
      vantrel::bench::walk_floor(argv[1], "user.com.google.drivefs.item-id#S", hits);
  std::printf("%ld entries, %ld with the attribute\n", entries, hits);
  return entries > 0 ? 0 : 1;
}
