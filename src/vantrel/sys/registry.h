// Reading one text value of the Windows registry. Other systems have no registry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::sys {

/// The registry hives the tool reads.
enum class RegistryRoot { current_user, local_machine };

/// The text (REG_SZ, or REG_EXPAND_SZ with its variables expanded) of value `name` of `key`
/// under `root`; an empty `name` is the key's default value. No value when the key or the
/// value is missing, holds no text or cannot be read, and always on other systems. Never
/// throws (except std::bad_alloc).
std::optional<std::string> read_registry_text(RegistryRoot root, std::string_view key,
                                              std::string_view name = {});

}  // namespace vantrel::sys
