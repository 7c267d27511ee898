#include "vantrel/resolve/client_records.h"

#include "vantrel/resolve/footprint.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/platform.h"

namespace vantrel::resolve {

std::string drivefs_dir() { return {}; }

ClientRecords read_client_records() {
  ClientRecords records;
  return records;
}

// ---- The roots database ------------------------------------------------------------------

void _read_root_preferences(const std::string& db_path, ClientRecords& out) {
  static_cast<void>(db_path);
  static_cast<void>(out);
}

// ---- The Windows registry ------------------------------------------------------------------

void _read_registry_preferences(ClientRecords& out) { static_cast<void>(out); }

// ---- The macOS preferences -----------------------------------------------------------------

void _read_macos_preferences(ClientRecords& out) { static_cast<void>(out); }

}  // namespace vantrel::resolve
