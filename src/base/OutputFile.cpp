#include "OutputFile.h"

#include "Exceptions.h"

namespace tavelo {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;
// The largest old document that a rewrite in place keeps a copy of, to put back on a failure.
constexpr std::uint64_t kKeepOldLimit = std::uint64_t{256} << 20;

[[noreturn]] void CannotCreate(const std::string& fullPath, const std::string& reason) {
    throw EFCreateError("Cannot create file \"" + fullPath + "\". " + reason);
}

}  // namespace

std::string FullPathOf(const std::string& path) { return native::FullPath(native::SystemPath(path)); }

bool OutputFile::WayFor(const native::Target& target, int replaceError, Way& way) {
    using native::TargetKind;
    if (target.kind == TargetKind::Other) {
        way = Way::Direct;
        return true;
    }
    const bool file = target.kind == TargetKind::Regular;
    if (file && target.otherNames) {
        way = Way::InPlace;
        return true;
    }
    if (replaceError == 0) {
        way = Way::Replace;
        return true;
    }
    if (file && (native::Refused(replaceError) || native::NoRoom(replaceError))) {
        way = Way::InPlace;
        return true;
    }
    return false;
}

OutputFile::OutputFile(const std::string& path) : OutputFile(native::SystemPath(path)) {}

OutputFile::OutputFile(const std::filesystem::path& path) : fullPath_(native::FullPath(path)) { Open(path); }

void OutputFile::Open(const std::filesystem::path& system) {
    if (const int error = native::OpenTarget(system, target_)) Fail(error);
    WayFor(target_, 0, way_);
    if (way_ == Way::Replace) {
        // Beside the file itself: a dangling link's file is made where the link points.
        const int replaceError = native::CreateTemp(target_.file.parent_path(), temp_);
        if (replaceError != 0 && !WayFor(target_, replaceError, way_)) Fail(replaceError);
    }
    buffer_.reserve(kBufferSize);
    open_ = true;
}

OutputFile::~OutputFile() { Abandon(); }

void OutputFile::Fail(int error, bool oldLost) {
    Abandon();
    std::string reason = native::ReasonText(error);
    if (oldLost) reason += ". The old copy of the file was overwritten and is lost";
    CannotCreate(fullPath_, reason);
}

void OutputFile::Write(std::string_view bytes) {
    if (!open_) CannotCreate(fullPath_, "The file is closed");
    if (way_ != Way::InPlace && buffer_.size() + bytes.size() > kBufferSize) Flush();
    // Flushing may have taken the document into memory for a rewrite in place.
    if (way_ == Way::InPlace) {
        staged_.append(bytes);
        return;
    }
    if (bytes.size() >= kBufferSize)
        Send(bytes);
    else
        buffer_.append(bytes);
}

void OutputFile::Flush() {
    if (buffer_.empty()) return;
    Send(buffer_);
    buffer_.clear();
}

void OutputFile::Send(std::string_view bytes) {
    if (way_ == Way::InPlace) {
        staged_.append(bytes);
        return;
    }
    const native::Handle handle = way_ == Way::Replace ? temp_.handle : target_.handle;
    // A pipe or device may keep the document waiting only so long in all; a file's writes do
    // not wait.
    std::chrono::milliseconds* waitLeft = way_ == Way::Direct ? &directWaitLeft_ : nullptr;
    if (const int error = native::WriteAll(handle, bytes, waitLeft)) {
        if (!MoveInPlace(error)) Fail(error);
        staged_.append(bytes);
        return;
    }
    sent_ += bytes.size();
}

// A disk too full for the old and the new file together: what the temporary file holds goes
// back into memory, the temporary file goes, and the target is rewritten at the end.
bool OutputFile::MoveInPlace(int error) {
    Way way = way_;
    if (way_ != Way::Replace || !WayFor(target_, error, way) || way != Way::InPlace) return false;
    // Only what was written whole counts: the failed write may have left a part of itself.
    if (native::ReadBack(temp_.handle, staged_) != 0 || staged_.size() < sent_) return false;
    staged_.resize(sent_);
    native::Remove(temp_);
    way_ = Way::InPlace;
    return true;
}

void OutputFile::Commit() {
    if (!open_) CannotCreate(fullPath_, "The file is closed");
    Flush();
    if (way_ == Way::Replace) {
        // Errors that the system reports only when the data reach the disk show up here.
        if (const int error = native::Sync(temp_.handle); error != 0 && !MoveInPlace(error)) Fail(error);
    }
    switch (way_) {
    case Way::Replace: {
        const bool replacing = target_.kind == native::TargetKind::Regular;
        if (const int error = native::Install(temp_, target_, replacing)) Fail(error);
        break;
    }
    case Way::InPlace: CommitInPlace(); break;
    case Way::Direct:
        if (const int error = native::Close(target_.handle)) Fail(error);
        break;
    }
    open_ = false;
    Abandon();
}

// The old document stays whole until the room for the new one is sure: the room is reserved
// first where the system can, else the part past the old end is written first. Only a fault
// while the old bytes are overwritten can cost the old copy; it is put back then if it can be.
void OutputFile::CommitInPlace() {
    const native::Handle handle = target_.handle;
    if (const int error = native::LockForRewrite(handle)) Fail(error);
    std::uint64_t oldSize = 0;
    if (const int error = native::FileSize(handle, oldSize)) Fail(error);
    std::string old;
    const bool kept =
        target_.readable && oldSize <= kKeepOldLimit && native::ReadBack(handle, old) == 0 && old.size() == oldSize;
    const std::string_view doc = staged_;
    bool reserved = false;
    if (const int error = native::Reserve(handle, doc.size(), reserved)) {
        native::Resize(handle, oldSize);  // gives back what a partial reservation took
        Fail(error);
    }
    std::size_t head = doc.size();
    std::size_t written = 0;
    if (!reserved && doc.size() > oldSize) {
        head = static_cast<std::size_t>(oldSize);
        if (const int error = native::WriteAt(handle, oldSize, doc.substr(head), written)) {
            // Only the old document's end was touched: cut back to it.
            Fail(error, written > 0 && native::Resize(handle, oldSize) != 0);
        }
    }
    const auto putBack = [&](int error) {
        const bool back = kept && native::WriteAt(handle, 0, old, written) == 0 &&
                          native::Resize(handle, oldSize) == 0 && native::Sync(handle) == 0;
        Fail(error, !back);
    };
    int error = native::WriteAt(handle, 0, doc.substr(0, head), written);
    if (error != 0 && written == 0) {
        // Not a byte of the old document changed; only a part past its end may have to go.
        Fail(error, head < doc.size() && native::Resize(handle, oldSize) != 0);
    }
    if (error != 0) putBack(error);
    if (doc.size() < oldSize) error = native::Resize(handle, doc.size());
    if (error == 0) error = native::Sync(handle);
    if (error != 0) putBack(error);
    // The document is on the disk: what closing says no longer matters.
    native::Close(target_.handle);
}

void OutputFile::Abandon() noexcept {
    native::Remove(temp_);
    native::Close(target_.handle);
    buffer_.clear();
    staged_.clear();
    staged_.shrink_to_fit();
    open_ = false;
}

}  // namespace tavelo
