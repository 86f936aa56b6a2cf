#pragma once
// Each command takes the arguments after its name and returns the exit code:
// 0 when it answered, 1 when the input could not be read, 2 for a usage error.

int IniCommand(int argc, char** argv);
int TableCommand(int argc, char** argv);
int MakeTableCommand(int argc, char** argv);
