/*
 * Builds the S3 note naming the chosen path and how many other matches were passed over.
 */
#include "vantrel/resolve/result.h"

namespace vantrel::resolve {

std::string ambiguous_note(std::string_view chosen_path, size_t others) {
  return "複数アカウントで一致（S3）。最初のマウントを採用: " + std::string(chosen_path) + "（他 " +
         std::to_string(others) + " 件）";
}

}  // namespace vantrel::resolve
