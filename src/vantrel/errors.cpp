#include "vantrel/errors.h"

namespace vantrel::errors {

VantrelError::VantrelError(std::string_view code, std::string message)
    : std::runtime_error(message), code_(code), message_(std::move(message)) {}

}  // namespace vantrel::errors
