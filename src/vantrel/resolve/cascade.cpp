#include "vantrel/resolve/cascade.h"

#include <exception>

#include "vantrel/errors.h"
#include "vantrel/resolve/linux_clients.h"
#include "vantrel/resolve/metadata.h"
#include "vantrel/resolve/mounts.h"
#include "vantrel/resolve/walk.h"
#include "vantrel/trace.h"

namespace vantrel::resolve {

using errors::VantrelError;

namespace {

std::optional<ResolveResult> _metadata_stage(const std::vector<Mount>& roots,
                                             const std::string& item_id,
                                             bool allow_parent_fallback) {
  try {
    return resolve_via_metadata(roots, item_id, allow_parent_fallback);
  } catch (const VantrelError&) {
    throw;
  } catch (const std::exception& error) {
    throw VantrelError(errors::S9_DB_ERROR,
                       "Drive メタデータ参照に失敗しました（Drive 再起動後に再試行）: " +
                           std::string(error.what()));
  }
}

// The first walk lets its time-out reach the user; any other failure of it finds nothing.
std::optional<ResolveResult> _first_walk(const std::vector<std::string>& roots,
                                         const std::string& item_id) {
  try {
    return resolve_via_xattr_walk(
        roots, item_id, {.max_entries = 50000, .timeout_sec = 3.0, .include_shared = false});
  } catch (const VantrelError&) {
    throw;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Every failure of the second walk, its time-out included, finds nothing.
std::optional<ResolveResult> _second_walk(const std::vector<std::string>& roots,
                                          const std::string& item_id) {
  try {
    return resolve_via_xattr_walk(
        roots, item_id, {.max_entries = 20000, .timeout_sec = 1.5, .include_shared = true});
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

constexpr std::string_view kNotSyncedMessage =
    "ローカルに同期されたフォルダが見つかりません。 Google Drive for Desktop "
    "で同期（オフライン可用）してから再試行してください。";
constexpr std::string_view kNotOnLinuxClientsMessage =
    "この項目はマウントされた Google ドライブに見つかりません。";

// The sentences of the other Linux clients appended to a message.
std::string _with_reasons(std::string message, const std::vector<std::string>& why_not) {
  for (const std::string& sentence : why_not) message += " " + sentence;
  return message;
}

// The result of the stage that found it, traced on its way out.
ResolveResult _found(ResolveResult result) {
  if (trace::enabled()) {
    trace::say("結果: " + trace::quoted(result.path) + "（" + result.source + "）");
  }
  return result;
}

}  // namespace

ResolveResult resolve_parsed(const urlparse::ParsedDriveUrl& parsed, bool allow_parent_fallback) {
  const MountSearch search = search_mounts();
  trace_mounts(search);
  const std::vector<Mount>& mounts = search.mounts;
  if (mounts.empty()) {
    // Without Drive for desktop, the other clients of Linux may hold the item.
    LinuxFind linux =
        find_in_linux_clients(parsed.is_my_drive_root ? std::nullopt : parsed.item_id);
    if (linux.found) return _found(std::move(*linux.found));
    if (!linux.any)
      throw VantrelError(errors::S2_DRIVE_NOT_MOUNTED, drive_not_mounted_message(search));
    trace::say("結果: どの方法でも見つかりませんでした");
    throw VantrelError(linux.read_failed ? errors::S9_DB_ERROR : errors::S4_NOT_SYNCED,
                       _with_reasons(std::string(kNotOnLinuxClientsMessage), linux.why_not));
  }

  if (parsed.is_my_drive_root) {
    return _found(ResolveResult{.path = my_drive_of(mounts, 0),
                                .item_id = std::nullopt,
                                .is_my_drive_root = true,
                                .source = std::string(SOURCE_MY_DRIVE),
                                .note = std::nullopt});
  }

  const std::string item_id = parsed.item_id.value_or("");
  if (auto found = _metadata_stage(mounts, item_id, allow_parent_fallback)) {
    return _found(std::move(*found));
  }
  // The later stages look in stream roots only: a mirror folder has no shortcut targets and
  // no item-id attributes.
  const std::vector<std::string> roots = stream_root_paths(mounts);
  if (auto found = resolve_via_shortcut(roots, item_id)) return _found(std::move(*found));
  if (auto found = _first_walk(roots, item_id)) return _found(std::move(*found));
  if (auto found = _second_walk(roots, item_id)) return _found(std::move(*found));
  LinuxFind linux = find_in_linux_clients(item_id);
  if (linux.found) return _found(std::move(*linux.found));
  trace::say("結果: どの方法でも見つかりませんでした");
  throw VantrelError(errors::S4_NOT_SYNCED,
                     _with_reasons(std::string(kNotSyncedMessage), linux.why_not));
}

}  // namespace vantrel::resolve
