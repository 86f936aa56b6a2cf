// The server end of a named pipe whose reader is slow, for the end-to-end tests on Windows:
//   slow_pipe_reader NAME CHUNK PERIOD_MS
// makes \\.\pipe\NAME, says "ready" on standard output, then takes CHUNK bytes every PERIOD_MS
// until the writer is gone, and says how many bytes it took in all.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: slow_pipe_reader NAME CHUNK PERIOD_MS\n");
        return 2;
    }
    const std::string name = std::string("\\\\.\\pipe\\") + argv[1];
    const DWORD chunk = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
    const DWORD period = static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10));
    // A buffer as large as a Linux pipe's.
    const HANDLE pipe =
        CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 1 << 16, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE || chunk == 0) {
        std::fprintf(stderr, "cannot make the pipe: error %lu\n", GetLastError());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return 1;
    std::string buf(chunk, '\0');
    unsigned long long total = 0;
    DWORD n = 0;
    while (ReadFile(pipe, buf.data(), chunk, &n, nullptr)) {
        total += n;
        Sleep(period);
    }
    std::printf("took %llu bytes\n", total);
    CloseHandle(pipe);
    return 0;
}
