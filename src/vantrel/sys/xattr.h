// Reading one extended attribute of a path, in the process.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vantrel::sys {

/// What reading one extended attribute gave.
enum class XattrStatus { value, absent, failed };

/// `value` holds the attribute's bytes as stored (no terminator added or removed) when
/// `status` is `value`; `error` is the errno of the read that did not give one (0 when the
/// platform has no attributes at all).
struct XattrRead {
  XattrStatus status = XattrStatus::absent;
  std::string value;
  int error = 0;
};

/// Reads the extended attribute `name` of `path`, following links (the attribute of what a
/// link points to). macOS reads `name` itself; Linux and the BSDs read "user." + `name`, the
/// namespace open to unprivileged programs; Windows has none and always answers absent.
/// Absent: no such attribute, no such entry (or a path component is not a folder), not
/// permitted, or the file system has no attributes. Failed: any other error, including a
/// value that kept changing size between reads. Never throws (except std::bad_alloc).
XattrRead read_xattr(const std::string& path, std::string_view name);

/// The read the platform files share: `get(buffer, size)` is the platform's getxattr for one
/// path and name (a null buffer asks the size), returning the byte count, or -1 with errno
/// set; `is_absent(errno)` tells the errors that mean no attribute. The size is asked first,
/// then the value, again while the value changes size in between (a few times at most).
XattrRead read_sized_attribute(const std::function<long long(void* buffer, size_t size)>& get,
                               bool (*is_absent)(int error));

}  // namespace vantrel::sys
