/*
 * Picks a command by the first argument and passes on what follows the name, so a command finds
 * its own first argument in argv[0]; a missing or unknown name prints the usage and returns 2.
 */
#include "Commands.h"

#include <cstdio>
#include <cstring>

namespace {

int Usage() {
    std::fputs(
        "usage: tavelo-handoff ini [--int] FILE SECTION KEY\n"
        "       tavelo-handoff table FILE\n"
        "       tavelo-handoff make-table OUT --field NAME:KIND[:LENGTH[:DECIMALS]] ... [--deleted] --record VALUE "
        "...\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const char* command = argv[1];
    if (std::strcmp(command, "ini") == 0) return IniCommand(argc - 2, argv + 2);
    if (std::strcmp(command, "table") == 0) return TableCommand(argc - 2, argv + 2);
    if (std::strcmp(command, "make-table") == 0) return MakeTableCommand(argc - 2, argv + 2);
    return Usage();
}
