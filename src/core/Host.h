#pragma once
// What windows and long work need of the running program: its title, a turn of the message loop,
// its termination request and its error report. The application object is the host of a real
// run; code made without one (tools, tests) uses PlainHost().
#include <QMetaObject>

#include <exception>
#include <functional>
#include <string>

class QObject;

namespace tavelo {

class Host {
public:
    virtual ~Host() = default;
    virtual const std::string& Title() const = 0;  // Windows-1252
    // Dispatches every event that is waiting, then returns.
    virtual void ProcessMessages() = 0;
    virtual bool Terminated() const = 0;
    // Calls slot each time the message loop takes a termination request, while context lives.
    virtual QMetaObject::Connection OnTerminationTaken(QObject* context, std::function<void()> slot) = 0;
    // Reports a failure that no caller can take.
    virtual void HandleException(std::exception_ptr error) = 0;
};

// A host over the bare Qt application: its name as title, no termination request, failures as
// warnings on the console.
Host& PlainHost();

}  // namespace tavelo
