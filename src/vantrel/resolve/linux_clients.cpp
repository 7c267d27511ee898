/*
 * Collects the Drive clients that the mount table shows mounted and asks them in a fixed order:
 * ocamlfuse, then gvfs, then rclone. Each lookup rebuilds that list through linux_clients(), which
 * returns none unless sys::kPlatform is Platform::other. The first client that answers ends a
 * lookup.
 */
#include "vantrel/resolve/linux_clients.h"

#include "vantrel/resolve/gvfs.h"
#include "vantrel/resolve/ocamlfuse.h"
#include "vantrel/resolve/rclone.h"
#include "vantrel/sys/platform.h"
#include "vantrel/trace.h"

namespace vantrel::resolve {

std::vector<std::unique_ptr<LinuxClient>> linux_clients(const std::vector<sys::MountEntry>& table) {
  std::vector<std::unique_ptr<LinuxClient>> clients;
  if (auto client = ocamlfuse_client(table)) clients.push_back(std::move(client));
  if (auto client = gvfs_client(table)) clients.push_back(std::move(client));
  if (auto client = rclone_client(table)) clients.push_back(std::move(client));
  return clients;
}

std::vector<std::unique_ptr<LinuxClient>> linux_clients() {
  if constexpr (sys::kPlatform != sys::Platform::other) return {};
  std::vector<std::unique_ptr<LinuxClient>> clients = linux_clients(sys::mount_table());
  if (trace::enabled()) {
    if (clients.empty()) trace::say("Linux の他の Drive クライアント: なし");
    for (const std::unique_ptr<LinuxClient>& client : clients) {
      for (const ClientReport& line : client->report()) {
        trace::say("Linux の他の Drive クライアント: " + line.label + ": " + line.text);
      }
    }
  }
  return clients;
}

LinuxFind find_in_linux_clients(const std::optional<std::string>& item_id) {
  LinuxFind answer;
  for (const std::unique_ptr<LinuxClient>& client : linux_clients()) {
    answer.any = true;
    // An absent or empty id asks each client for its My Drive folder instead.
    if (!item_id || item_id->empty()) {
      answer.found = client->my_drive();
    } else {
      ClientFind find = client->find(*item_id);
      answer.found = std::move(find.found);
      // read_failed stays true once any client reports it, and why_not gathers the sentences of
      // every client asked.
      answer.read_failed = answer.read_failed || find.read_failed;
      for (std::string& sentence : find.why_not) answer.why_not.push_back(std::move(sentence));
    }
    // Clients after the first one that finds the item are not asked.
    if (answer.found) break;
  }
  return answer;
}

std::optional<std::string> linux_client_web_address_by_text(const std::string& text) {
  if constexpr (sys::kPlatform != sys::Platform::other) return std::nullopt;
  // Only gvfs is asked, since its paths name their item in the text alone.
  return gvfs_web_address(text);
}

std::optional<std::string> linux_client_web_address(const std::string& target) {
  for (const std::unique_ptr<LinuxClient>& client : linux_clients()) {
    // A throw from one client ends the loop, so later clients are not asked.
    if (std::optional<std::string> address = client->web_address(target)) return address;
  }
  return std::nullopt;
}

}  // namespace vantrel::resolve
