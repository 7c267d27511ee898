#include "vantrel/sys/siblings.h"

namespace vantrel::sys {

// A file manager here hands the whole selection to one process.
SelectionSiblings sibling_processes_started_with_me() { return {}; }

void wait_for_earliest_sibling(const SelectionSiblings&, std::chrono::milliseconds) {}

}  // namespace vantrel::sys
