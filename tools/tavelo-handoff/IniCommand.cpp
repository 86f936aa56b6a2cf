#include "Commands.h"

#include <cstdio>

int IniCommand(int, char**) {
    std::fputs("tavelo-handoff ini: not available yet\n", stderr);
    return 2;
}
