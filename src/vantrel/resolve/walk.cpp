#include "vantrel/resolve/walk.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "vantrel/errors.h"
#include "vantrel/resolve/footprint.h"
#include "vantrel/resolve/probes.h"
#include "vantrel/sys/fs.h"
#include "vantrel/sys/platform.h"
#include "vantrel/sys/text.h"
#include "vantrel/sys/xattr.h"
#include "vantrel/trace.h"

namespace vantrel::resolve {

using errors::VantrelError;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kTimeoutMessage =
    "ローカル検索がタイムアウトしました。Drive の同期状態を確認して再試行してください。";

// The item-id attribute of `path` (of what it points to, for a link), trimmed; no value when
// the entry has none, has vanished or cannot be read. Throws std::runtime_error when the
// value is not UTF-8 text: the walk cannot say what such an entry is.
std::optional<std::string> _read_item_id(const std::string& path) {
  const sys::XattrRead read = sys::read_xattr(path, XATTR_ITEM_ID);
  if (read.status != sys::XattrStatus::value) return std::nullopt;
  if (!sys::is_valid_utf8(read.value)) {
    throw std::runtime_error("the item-id attribute of " + path + " is not UTF-8 text");
  }
  return std::string(sys::trim(read.value));
}

bool _has_shared_component(const std::string& path) {
  for (const std::string& name : sys::components(path)) {
    if (is_shared_dir_name(name)) return true;
  }
  return false;
}

// One walk over the mount roots; the clock and the entry count run across all of them.
class XattrWalk {
 public:
  XattrWalk(std::string_view item_id, const WalkOptions& options)
      : item_id_(item_id), options_(options), start_(Clock::now()) {}

  // The entry found below `root`; no value when the root holds none. Sets `limit_reached_`
  // when the entry limit ends the walk.
  std::optional<ResolveResult> walk_root(const std::string& root) {
    // Folders still to be reached, the next one on top: depth first, in listing order.
    std::vector<std::string> pending{root};
    while (!pending.empty()) {
      const std::string dir = std::move(pending.back());
      pending.pop_back();
      if (std::chrono::duration<double>(Clock::now() - start_).count() > options_.timeout_sec) {
        throw VantrelError(errors::S11_TIMEOUT, std::string(kTimeoutMessage));
      }
      std::optional<std::vector<sys::DirEntry>> listing = sys::list_dir(dir);
      if (!listing) continue;  // vanished or unreadable: passed over

      std::vector<const sys::DirEntry*> folders;
      std::vector<const sys::DirEntry*> files;
      for (const sys::DirEntry& entry : *listing) {
        if (!entry.is_dir) {
          files.push_back(&entry);
        } else if (!_skipped(entry.name)) {
          folders.push_back(&entry);
        }
      }

      for (const auto* group : {&folders, &files}) {
        for (const sys::DirEntry* entry : *group) {
          const std::string path = sys::join(dir, entry->name);
          if (++count_ > options_.max_entries) {
            limit_reached_ = true;
            return std::nullopt;
          }
          if (_read_item_id(path) != item_id_) continue;
          std::string found = sys::is_regular_file(path) ? dir : path;
          const bool shared = _has_shared_component(found);
          return ResolveResult{.path = std::move(found),
                               .item_id = item_id_,
                               .is_my_drive_root = false,
                               .source = std::string(shared ? SOURCE_SHARED : SOURCE_XATTR),
                               .note = std::nullopt};
        }
      }

      // Links to folders were examined above but are never entered.
      for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        if (!(*it)->is_symlink) pending.push_back(sys::join(dir, (*it)->name));
      }
    }
    return std::nullopt;
  }

  // Walks the roots in order until one holds the entry or the entry limit is reached.
  std::optional<ResolveResult> walk_all(const std::vector<std::string>& roots) {
    for (const std::string& root : roots) {
      if (auto found = walk_root(root)) return found;
      if (limit_reached_) return std::nullopt;
    }
    return std::nullopt;
  }

  bool limit_reached() const { return limit_reached_; }
  int count() const { return std::min(count_, options_.max_entries); }

  // The time since the walk began, in seconds with three decimals.
  std::string elapsed_text() const {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f",
                  std::chrono::duration<double>(Clock::now() - start_).count());
    return text;
  }

 private:
  bool _skipped(std::string_view name) const {
    return is_skip_dir_name(name) || (!options_.include_shared && is_shared_dir_name(name));
  }

  const std::string item_id_;
  const WalkOptions options_;
  const Clock::time_point start_;
  int count_ = 0;
  bool limit_reached_ = false;
};

}  // namespace

std::optional<ResolveResult> resolve_via_shortcut(const std::vector<std::string>& cloud_roots,
                                                  std::string_view item_id) {
  // One match per root; two roots leading to one folder still count as two.
  std::vector<std::string> matches;
  for (const std::string& root : cloud_roots) {
    for (const std::string& candidate : shortcut_candidates(root, item_id)) {
      const bool exists = _exists(candidate);
      if (trace::enabled()) {
        trace::say("ショートカットのフォルダ: " + trace::quoted(candidate) + " → " +
                   (exists ? "あり" : "なし"));
      }
      if (exists) {
        matches.push_back(_finalize_path(candidate, /*is_folder=*/true));
        break;
      }
    }
  }
  if (matches.empty()) return std::nullopt;
  std::optional<std::string> note;
  if (matches.size() > 1) note = ambiguous_note(matches.front(), matches.size() - 1);
  return ResolveResult{.path = matches.front(),
                       .item_id = std::string(item_id),
                       .is_my_drive_root = false,
                       .source = std::string(SOURCE_SHORTCUT),
                       .note = std::move(note)};
}

std::optional<ResolveResult> resolve_via_xattr_walk(const std::vector<std::string>& cloud_roots,
                                                    std::string_view item_id,
                                                    const WalkOptions& options) {
  if constexpr (sys::kPlatform != sys::Platform::macos) return std::nullopt;
  XattrWalk walk(item_id, options);
  if (!trace::enabled()) return walk.walk_all(cloud_roots);
  // The walk's account: what it covered, how far it went and how it ended.
  const auto said = [&](std::string_view end) {
    trace::say(std::string("属性の走査（共有ドライブ") +
               (options.include_shared ? "を含む" : "を除く") +
               "）: " + std::to_string(walk.count()) + " 件, " + walk.elapsed_text() + " 秒, " +
               std::string(end));
  };
  try {
    std::optional<ResolveResult> found = walk.walk_all(cloud_roots);
    said(found                  ? "見つかりました"
         : walk.limit_reached() ? "件数の上限に達しました"
                                : "見つかりません");
    return found;
  } catch (const VantrelError&) {
    said("時間切れ");
    throw;
  } catch (const std::exception& error) {
    said(std::string("失敗: ") + error.what());
    throw;
  }
}

}  // namespace vantrel::resolve
