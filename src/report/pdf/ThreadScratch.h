#pragma once
// Scratch space of the calling thread, kept from one call to the next so that the drawing
// threads do not allocate at every band.
//
// Qt's thread storage, not thread_local: the Windows build's runtime now and then crashes running
// a thread_local's destructor as its thread ends, and the export's threads end with every export.
// Qt ends its storage on the thread itself, before the thread returns.
#include <QThreadStorage>

namespace tavelo::report::pdf {

template <class T>
T& ThreadScratch() {
    static QThreadStorage<T> storage;
    return storage.localData();
}

}  // namespace tavelo::report::pdf
