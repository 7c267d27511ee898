#include "vantrel/openers.h"

#include "vantrel/sys/env.h"

namespace vantrel::openers {

bool is_quiet() { return sys::get_env("VANTREL_QUIET") == "1"; }

}  // namespace vantrel::openers

// Placeholders until the openers land.
namespace vantrel::openers {
void notify(std::string_view, std::string_view) {}
void open_file_manager(std::string_view) {}
void open_terminal(std::string_view, bool) {}
}  // namespace vantrel::openers
