#pragma once
// The failures the program reports. Messages are Windows-1252 byte strings, shown as they stand
// in the application's error box; ClassName() names the class in the last-resort report.
#include <exception>
#include <stdexcept>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }
    virtual const char* ClassName() const noexcept { return "Exception"; }

private:
    std::string message_;
};

class EDatabaseError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EDatabaseError"; }
};

// Carries the table engine's error code beside the message.
class EADSDatabaseError : public EDatabaseError {
public:
    EADSDatabaseError(std::string message, int errorCode)
        : EDatabaseError(std::move(message)), ACEErrorCode(errorCode) {}
    const char* ClassName() const noexcept override { return "EADSDatabaseError"; }
    int ACEErrorCode;
};

class AdsError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "AdsError"; }
};

class EFCreateError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EFCreateError"; }
};

class EOutOfResources : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EOutOfResources"; }
};

// A form resource that cannot be read or names what the program does not know.
class EResourceError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EResNotFound"; }
};

// The message that the error box shows for a failure of any type.
std::string ExceptionMessage(std::exception_ptr error);
