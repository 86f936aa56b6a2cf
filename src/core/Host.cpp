/*
 * Backs Host with QCoreApplication alone, through one shared object made on the first call of
 * PlainHost.
 */
#include "Host.h"

#include "Exceptions.h"
#include "QtText.h"

#include <QCoreApplication>

namespace tavelo {
namespace {

class QtHost final : public Host {
public:
    const std::string& Title() const override {
        // Read afresh on each call; the reference handed out points at title_, so the next call
        // changes what an earlier caller holds.
        title_ = FromQString(QCoreApplication::applicationName());
        return title_;
    }
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    bool Terminated() const override { return false; }
    // The slot is dropped and the connection is empty, in keeping with Terminated staying false.
    QMetaObject::Connection OnTerminationTaken(QObject*, std::function<void()>) override { return {}; }
    void HandleException(std::exception_ptr error) override { qWarning("%s", ExceptionMessage(error).c_str()); }

private:
    mutable std::string title_;
};

}  // namespace

Host& PlainHost() {
    static QtHost host;
    return host;
}

}  // namespace tavelo
