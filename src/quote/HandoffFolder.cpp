/*
 * Joins a bare file name to the compiled-in folder with the platform's separator.
 */
#include "HandoffFolder.h"

namespace tavelo {

std::string HandoffFolder() { return TAVELO_HANDOFF_DIR; }

std::string HandoffFile(const std::string& name) {
#ifdef _WIN32
    return HandoffFolder() + "\\" + name;
#else
    return HandoffFolder() + "/" + name;
#endif
}

}  // namespace tavelo
