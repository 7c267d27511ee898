// `--doctor`: a report on this machine's setup, one line per check, that a user can paste into
// a bug report. It only reads: files, folders, the registry (Windows) and PATH. It starts no
// program, opens nothing, asks the system for no permission and writes no file.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace vantrel::doctor {

/// How much a check's finding matters.
enum class Severity {
  ok,         ///< set up as the tool needs it
  info,       ///< nothing to check (a browser that is not installed)
  warning,    ///< the tool works, but a part of it will not (the terminal, links, a browser)
  essential,  ///< the tool cannot work: no mount, no readable database, no opener
};

/// One line of the report: "label: text", where text is "OK（...）" or what is wrong and what
/// to do about it.
struct Check {
  std::string label;
  Severity severity = Severity::ok;
  std::string text;
};

/// Every check of this machine, in the order of the report. Never throws (except
/// std::bad_alloc).
std::vector<Check> run_checks();

/// "1 分以内", "N 分前", "N 時間前" (under two days) or "N 日前", for a time `age` ago; a
/// time in the future counts as now.
std::string age_text(std::chrono::seconds age);

/// Writes the report to standard output: a heading, the lines of `run_checks`, a summary.
/// Returns 0 when no essential check failed, else 1.
int report();

}  // namespace vantrel::doctor
