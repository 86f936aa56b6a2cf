#pragma once
// The fixed hand-off folder, compiled in (TAVELO_HANDOFF_DIR), and the files in it.
#include <string>

namespace tavelo {

std::string HandoffFolder();
std::string HandoffFile(const std::string& name);

}  // namespace tavelo
