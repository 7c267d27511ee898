// The processes a file manager started together with this one, one per selected item (Windows
// Explorer starts a verb's program once per item, all at once).
#pragma once

#include <chrono>
#include <cstddef>

namespace vantrel::sys {

/// This process's share of a selection that the file manager handed out one item per process.
struct SelectionSiblings {
  /// The processes of the selection, this one among them: at least 1.
  size_t count = 1;
  /// Whether this process was created first among them (the lower process id on a tie), so
  /// that one of them, and only one, can speak for all.
  bool earliest = true;
  /// The system's id of the earliest process; 0 where there is none to tell.
  unsigned long earliest_id = 0;
};

/// Windows: the processes of this executable with this process's parent whose creation times
/// are at most `CLIPBOARD_SELECTION_GAP_MS` apart, one to the next, through a chain of them that
/// holds this process; they are counted `SIBLINGS_SETTLE_MS` after the latest of them was
/// created (and after this one was), so that those the parent starts a moment later are
/// counted too, waiting a few seconds at most. What the system does not say (no snapshot, no
/// creation time) counts this process alone. Elsewhere, where the file manager hands the whole
/// selection to one process: 1, earliest, at once. Never throws.
SelectionSiblings sibling_processes_started_with_me();

/// Waits until the earliest process of `selection` has ended, `limit` at most, so that one
/// that ends early does not go missing from the earliest's count; returns at once when this
/// process is the earliest or there is no id to wait for (elsewhere). Never throws.
void wait_for_earliest_sibling(const SelectionSiblings& selection, std::chrono::milliseconds limit);

/// How long after the latest process of a selection its processes are counted.
inline constexpr int SIBLINGS_SETTLE_MS = 300;

}  // namespace vantrel::sys
