#include "Commands.h"

#include "IniFile.h"

#include <cstdio>
#include <cstring>
#include <string>

// ini [--int] FILE SECTION KEY: the value the program reads, as its bytes and a newline, or the
// integer read with default 0.
int IniCommand(int argc, char** argv) {
    const bool asInteger = argc > 0 && std::strcmp(argv[0], "--int") == 0;
    if (asInteger) --argc, ++argv;
    if (argc != 3 || std::strncmp(argv[0], "--", 2) == 0) {
        std::fputs("usage: tavelo-handoff ini [--int] FILE SECTION KEY\n", stderr);
        return 2;
    }

    const TIniFile ini(argv[0]);
    std::string out =
        asInteger ? std::to_string(ini.ReadInteger(argv[1], argv[2], 0)) : ini.ReadString(argv[1], argv[2], "");
    out += '\n';
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        std::fputs("tavelo-handoff ini: cannot write the output\n", stderr);
        return 1;
    }
    return 0;
}
