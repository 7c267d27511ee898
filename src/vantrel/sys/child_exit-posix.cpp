#include "vantrel/sys/child_exit.h"

namespace vantrel::sys {

ChildExitWatch::ChildExitWatch(pid_t pid) : pid_(pid) {}

ChildExitWatch::~ChildExitWatch() = default;

ChildExit ChildExitWatch::wait(std::optional<std::chrono::steady_clock::time_point> deadline) {
  return wait_by_polling(pid_, deadline);
}

}  // namespace vantrel::sys
