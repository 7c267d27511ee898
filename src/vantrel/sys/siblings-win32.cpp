#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "vantrel/sys/clipboard.h"
#include "vantrel/sys/siblings.h"
#include "vantrel/sys/wide-win32.h"

namespace vantrel::sys {

namespace {

constexpr ULONGLONG kStepsPerMs = 10000;  // FILETIME counts 100 ns steps
constexpr ULONGLONG kGap = static_cast<ULONGLONG>(CLIPBOARD_SELECTION_GAP_MS) * kStepsPerMs;
constexpr ULONGLONG kSettle = static_cast<ULONGLONG>(SIBLINGS_SETTLE_MS) * kStepsPerMs;
// The longest wait for a selection's processes to be created, from this one's creation.
constexpr ULONGLONG kLongestWait = 3000 * kStepsPerMs;

ULONGLONG _now() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  return (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// A process and when it was created, ordered by that time and then by its id.
struct Started {
  ULONGLONG created = 0;
  DWORD id = 0;
  bool operator<(const Started& other) const {
    return std::tie(created, id) < std::tie(other.created, other.id);
  }
};

// The processes of this executable with this process's parent, this one (created at `own`)
// among them, in the order of their creation; empty when the system does not say.
std::vector<Started> _family(ULONGLONG own) {
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return {};
  std::vector<PROCESSENTRY32W> entries;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
       more = ::Process32NextW(snapshot, &entry)) {
    entries.push_back(entry);
  }
  ::CloseHandle(snapshot);

  const DWORD self = ::GetCurrentProcessId();
  const auto me = std::find_if(entries.begin(), entries.end(),
                               [&](const PROCESSENTRY32W& e) { return e.th32ProcessID == self; });
  if (me == entries.end()) return {};
  std::vector<Started> family{{own, self}};
  for (const PROCESSENTRY32W& other : entries) {
    if (other.th32ProcessID == self || other.th32ParentProcessID != me->th32ParentProcessID ||
        ::CompareStringOrdinal(other.szExeFile, -1, me->szExeFile, -1, TRUE) != CSTR_EQUAL) {
      continue;
    }
    const HANDLE process =
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, other.th32ProcessID);
    if (process == nullptr) continue;  // ended since the snapshot, or not ours to ask
    const ULONGLONG created = process_created(process);
    ::CloseHandle(process);
    if (created != 0) family.push_back({created, other.th32ProcessID});
  }
  std::sort(family.begin(), family.end());
  return family;
}

}  // namespace

SelectionSiblings sibling_processes_started_with_me() {
  const ULONGLONG own = process_created(::GetCurrentProcess());
  if (own == 0) return {};
  const DWORD self = ::GetCurrentProcessId();
  ULONGLONG latest = own;
  for (;;) {
    const ULONGLONG ready = std::min(latest + kSettle, own + kLongestWait);
    if (const ULONGLONG now = _now(); now < ready) {
      ::Sleep(static_cast<DWORD>((ready - now + kStepsPerMs - 1) / kStepsPerMs));
    }
    const std::vector<Started> family = _family(own);
    const auto me =
        std::find_if(family.begin(), family.end(), [&](const Started& s) { return s.id == self; });
    if (me == family.end()) return {};
    // The chain of creations, each within the gap of the one before, that holds this process.
    auto first = me;
    while (first != family.begin() && first->created - std::prev(first)->created <= kGap) --first;
    auto last = me;
    while (std::next(last) != family.end() && std::next(last)->created - last->created <= kGap) {
      ++last;
    }
    // One created after those known so far: wait for the ones after it, within the limit.
    if (last->created > latest && latest + kSettle < own + kLongestWait) {
      latest = last->created;
      continue;
    }
    return {static_cast<size_t>(last - first) + 1, first == me, first->id};
  }
}

void wait_for_earliest_sibling(const SelectionSiblings& selection,
                               std::chrono::milliseconds limit) {
  if (selection.earliest || selection.earliest_id == 0) return;
  const HANDLE earliest = ::OpenProcess(SYNCHRONIZE, FALSE, selection.earliest_id);
  if (earliest == nullptr) return;  // ended already
  ::WaitForSingleObject(earliest, static_cast<DWORD>(limit.count()));
  ::CloseHandle(earliest);
}

}  // namespace vantrel::sys
