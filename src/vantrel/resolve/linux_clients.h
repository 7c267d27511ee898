// The Drive clients of Linux other than Drive for desktop (google-drive-ocamlfuse, ...), asked
// the same way by the cascade, `--web` and `--doctor`. Each client's layout stays in its own
// files; this interface is all the rest of the program sees of them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vantrel/resolve/result.h"
#include "vantrel/sys/mount_table.h"

namespace vantrel::resolve {

/// What a client can say of an item id it was asked for.
struct ClientFind {
  std::optional<ResolveResult> found;  ///< the item's path on one of the client's mounts
  std::vector<std::string> why_not;    ///< sentences for the user when it was not found
  bool read_failed = false;            ///< a database of the client could not be read
};

/// One line of `--doctor` about a client: "label: text"; `ok` false where something is wrong
/// that the user can set right.
struct ClientReport {
  std::string label;
  bool ok = true;
  std::string text;
};

/// A client found on this machine, with its mounts. Its calls read only.
class LinuxClient {
 public:
  virtual ~LinuxClient() = default;
  /// Its My Drive folder, when it mounts one.
  virtual std::optional<ResolveResult> my_drive() = 0;
  /// The local path of the item `item_id`, or why it has none.
  virtual ClientFind find(const std::string& item_id) = 0;
  /// The web address of the item at `target` (absolute, links resolved); no value when
  /// `target` lies on none of the client's mounts. Throws VantrelError when it does but the
  /// client cannot name the item.
  virtual std::optional<std::string> web_address(const std::string& target) = 0;
  /// What `--doctor` says of it: its mounts, databases, what works and what does not.
  virtual std::vector<ClientReport> report() = 0;
};

/// The clients that `table` shows mounted, in a fixed order (none is ever built for a client
/// that is absent).
std::vector<std::unique_ptr<LinuxClient>> linux_clients(const std::vector<sys::MountEntry>& table);

/// The clients of this machine's mount table (read once per run, and only when this is first
/// called); none on macOS and Windows.
std::vector<std::unique_ptr<LinuxClient>> linux_clients();

/// The first client's answer for a parsed address (My Drive when `item_id` is empty); `found`
/// empty when none knows it. `any` tells whether a client was found at all.
struct LinuxFind {
  std::optional<ResolveResult> found;
  std::vector<std::string> why_not;
  bool read_failed = false;
  bool any = false;
};
LinuxFind find_in_linux_clients(const std::optional<std::string>& item_id);

/// The web address of a path or address that names its item in its text alone (GNOME's
/// Drive, where every name is an id), asked before any mount is looked for; no value for any
/// other text, and always none on macOS and Windows. Throws VantrelError for such a text that
/// names no item.
std::optional<std::string> linux_client_web_address_by_text(const std::string& text);

/// The web address of `target` from the client whose mount holds it; no value when none does.
/// Throws VantrelError as LinuxClient::web_address does.
std::optional<std::string> linux_client_web_address(const std::string& target);

}  // namespace vantrel::resolve
