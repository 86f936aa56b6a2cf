#include "Commands.h"

#include <cstdio>

int TableCommand(int, char**) {
    std::fputs("tavelo-handoff table: not available yet\n", stderr);
    return 2;
}

int MakeTableCommand(int, char**) {
    std::fputs("tavelo-handoff make-table: not available yet\n", stderr);
    return 2;
}
