#include "vantrel/run.h"

#include "vantrel/openers.h"
#include "vantrel/resolve/cascade.h"
#include "vantrel/trace.h"
#include "vantrel/urlparse.h"

namespace vantrel::run {

using errors::VantrelError;

namespace {

std::string_view _kind_name(urlparse::AddressKind kind) {
  switch (kind) {
    case urlparse::AddressKind::my_drive: return "マイドライブ";
    case urlparse::AddressKind::folder: return "フォルダ";
    case urlparse::AddressKind::file: return "ファイル";
    case urlparse::AddressKind::id_query: return "id= で指定されたアイテム";
    case urlparse::AddressKind::document: return "ドキュメント";
    case urlparse::AddressKind::spreadsheet: return "スプレッドシート";
    case urlparse::AddressKind::presentation: return "プレゼンテーション";
    case urlparse::AddressKind::form: return "フォーム";
    case urlparse::AddressKind::none: break;
  }
  return "なし";
}

// One trace line: how the address was read.
void _trace_address(const urlparse::ParsedDriveUrl& parsed) {
  if (!parsed.is_drive_host) {
    trace::say("URL: " + trace::quoted(parsed.raw) + " は Drive / Docs の URL ではありません");
    return;
  }
  const urlparse::AddressDetails details = urlparse::address_details(parsed);
  std::string line = "URL: 種類=" + std::string(_kind_name(details.kind));
  if (parsed.item_id) line += ", ID=" + *parsed.item_id;
  // Both are the address's own text, shown quoted.
  if (details.resource_key) line += ", リソースキー=" + trace::quoted(*details.resource_key);
  if (details.account) line += ", アカウント=" + trace::quoted(*details.account);
  trace::say(line);
}

resolve::ResolveResult _open_address(const Request& request, const OnResolved& on_resolved) {
  const urlparse::ParsedDriveUrl parsed = urlparse::parse_drive_url(request.address);
  if (trace::enabled()) _trace_address(parsed);
  if (!parsed.is_drive_host) {
    throw VantrelError(errors::S1_NOT_DRIVE_URL,
                       "このタブは Google Drive / Docs の URL ではありません。");
  }
  if (!parsed.is_openable()) {
    throw VantrelError(errors::S1_NOT_DRIVE_URL,
                       "フォルダまたはファイルの ID を含む Drive / Docs URL を開いてください。");
  }
  resolve::ResolveResult result = resolve::resolve_parsed(parsed, request.fallback_parent);
  if (on_resolved) on_resolved(result);
  const OpenMode mode = request.open;
  if (mode == OpenMode::files || mode == OpenMode::both) {
    openers::open_file_manager(result.path, request.detach);
  }
  if (mode == OpenMode::terminal || mode == OpenMode::both) {
    openers::open_terminal(result.path, request.show_promo, request.detach);
  }
  return result;
}

}  // namespace

std::optional<OpenMode> open_mode_named(std::string_view word) {
  for (const OpenModeWord& entry : OPEN_MODE_WORDS) {
    if (entry.word == word) return entry.mode;
  }
  return std::nullopt;
}

std::string open_mode_list(std::string_view separator) {
  std::string text;
  for (const OpenModeWord& entry : OPEN_MODE_WORDS) {
    if (!text.empty()) text += separator;
    text += entry.word;
  }
  return text;
}

Outcome open_address(const Request& request, const OnResolved& on_resolved) {
  try {
    return Outcome{_open_address(request, on_resolved), std::nullopt};
  } catch (const VantrelError& error) {
    return Outcome{std::nullopt, error};
  }
}

}  // namespace vantrel::run
