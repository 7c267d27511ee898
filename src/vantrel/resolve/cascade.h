// From a parsed address to a local path: the mount roots, then the item stages in order.
#pragma once

#include "vantrel/resolve/result.h"
#include "vantrel/urlparse.h"

namespace vantrel::resolve {

/// The local path of the My Drive root or item that `parsed` names (which must be one of
/// them). Throws VantrelError: S2 without a mount, S4 when no stage finds the item, and what
/// the stages raise (S8, S9, S11).
ResolveResult resolve_parsed(const urlparse::ParsedDriveUrl& parsed,
                             bool allow_parent_fallback = true);

}  // namespace vantrel::resolve
