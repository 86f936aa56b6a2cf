#include "OutputFile.h"

#include "Exceptions.h"

namespace tavelo {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;

[[noreturn]] void CannotCreate(const std::string& fullPath, const std::string& reason) {
    throw EFCreateError("Cannot create file \"" + fullPath + "\". " + reason);
}

}  // namespace

std::string FullPathOf(const std::string& path) { return native::FullPath(native::SystemPath(path)); }

bool OutputFile::WayFor(const native::Target& target, int replaceError, Way& way) {
    using native::TargetKind;
    if (target.kind == TargetKind::Other || target.kind == TargetKind::DanglingLink) {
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
    if (target_.kind == native::TargetKind::DanglingLink) {
        if (const int error = native::CreateThrough(system, target_.handle)) Fail(error);
    }
    int replaceError = 0;
    WayFor(target_, 0, way_);
    if (way_ == Way::Replace) {
        replaceError = native::CreateTemp(target_.file.parent_path(), target_, temp_);
        if (replaceError != 0 && !WayFor(target_, replaceError, way_)) Fail(replaceError);
    }
    buffer_.reserve(kBufferSize);
    open_ = true;
}

OutputFile::~OutputFile() { Abandon(); }

void OutputFile::Fail(int error) {
    Abandon();
    CannotCreate(fullPath_, native::ReasonText(error));
}

void OutputFile::Write(std::string_view bytes) {
    if (!open_) CannotCreate(fullPath_, "The file is closed");
    if (way_ == Way::InPlace) {
        staged_.append(bytes);
        return;
    }
    if (buffer_.size() + bytes.size() > kBufferSize) Flush();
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
    if (const int error = native::WriteAll(handle, bytes)) {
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
        if (const int error = native::Close(target_.handle)) Fail(error);
        if (const int error = native::Install(temp_, target_.file, replacing)) Fail(error);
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

void OutputFile::CommitInPlace() {
    const native::Handle handle = target_.handle;
    // The old document goes only when the new one is sure to fit where it was.
    if (!native::RoomFor(handle, staged_.size())) Fail(native::NoRoomError());
    int error = native::Truncate(handle);
    if (error == 0) error = native::WriteAll(handle, staged_);
    if (error == 0) error = native::Sync(handle);
    if (error == 0) error = native::Close(target_.handle);
    if (error != 0) Fail(error);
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
