#pragma once
// Failures of our table engine: a code of our own and a clear text. The table component puts its
// name in front ("Table1: Error 7008: ..."); the texts here name the file concerned.
#include <stdexcept>
#include <string>

namespace tavelo::adt {

enum ErrorCode : int {
    kFolderNotFound = 7001,  // the directory connection's folder does not exist
    kNoLocalServer = 7002,   // the engine-wide server types leave out the local server
    kTableNotFound = 7008,
    kTableNotReadable = 7009,  // exists, but cannot be opened for reading (rights, a folder)
    kNotATable = 7010,         // no table signature
    kTableDamaged = 7011,      // the header, a descriptor or the size does not add up
    kReadFailed = 7012,        // the system refused a read, or the file shrank under us
    kMemoNotFound = 7013,
    kMemoDamaged = 7014,  // a memo header or pointer that does not fit the memo file
    kCompressedMemo = 7015,
    kBadValue = 7016,          // a stored value outside its kind's range
    kUnknownFieldType = 7020,  // raised by the table component
    kUnsupportedFieldType = 7021,
    kDatasetOpen = 7022,  // a setting changed on an open table
};

class Error : public std::runtime_error {
public:
    Error(ErrorCode code, const std::string& text)
        : std::runtime_error("Error " + std::to_string(static_cast<int>(code)) + ": " + text), code_(code) {}
    ErrorCode Code() const noexcept { return code_; }

private:
    ErrorCode code_;
};

}  // namespace tavelo::adt
