/*
 * Opens one table file, turns its field descriptors into typed field objects and serves the values
 * of a single current record. Open registers the directory with the engine, builds the table
 * reader, attaches the memo file if the fields need one, makes the fields and loads the first
 * visible record into record_. Field objects hold no values: each read goes back to the table,
 * which decodes it from record_ and, for memos and blobs, from memo_. A recNo_ of 0 stands for no
 * current record, and Close returns everything to the state before Open. Engine errors leave here
 * as EADSDatabaseError with their code kept.
 */
#include "AdsTable.h"

#include "AdsEngine.h"
#include "AdtError.h"
#include "Exceptions.h"
#include "FieldText.h"
#include "LittleEndian.h"

using namespace tavelo::adt;

namespace {

// The separator between the directory and the table name. Both are accepted at the end of a
// directory name; this is the one the file is opened with.
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A name without a separator would be an engine alias. There are no aliases here, so such a name
// is taken as a folder relative to the current one, as a path would be.
std::string DirectoryPath(const std::string& databaseName) {
    std::string dir = databaseName;
    // One trailing separator at most is dropped, so "data/" and "data" both give "data" and
    // TablePath can add its own without doubling it.
    if (!dir.empty() && IsSeparator(dir.back())) dir.pop_back();
    return dir;
}

// MakeFields has already turned away Unicode and unknown types, so the default case receives only
// accepted types that have no class of their own here.
std::unique_ptr<TField> MakeField(const TAdsTable& table, const FieldDescriptor& d, int no) {
    switch (d.Type) {
    case kCharacter:
    case kCiCharacter:
    case kVarchar: return std::make_unique<TAdsStringField>(table, d, no);
    case kMemo:
    case kOldVarchar: return std::make_unique<TMemoField>(table, d, no);
    case kBinary:
    case kImage:
    case kBlob51:
    case kBlob52: return std::make_unique<TBlobField>(table, d, no);
    case kLogical: return std::make_unique<TBooleanField>(table, d, no);
    case kNumeric:
    case kDouble: return std::make_unique<TFloatField>(table, d, no);
    case kCurrencyDouble:
    case kMoney: return std::make_unique<TCurrencyField>(table, d, no);
    case kDate: return std::make_unique<TDateField>(table, d, no);
    case kTime: return std::make_unique<TTimeField>(table, d, no);
    case kTimestamp:
    case kModTime: return std::make_unique<TDateTimeField>(table, d, no);
    case kInteger: return std::make_unique<TIntegerField>(table, d, no);
    case kShortInteger: return std::make_unique<TSmallintField>(table, d, no);
    case kAutoIncrement: return std::make_unique<TAutoIncField>(table, d, no);
    case kRowVersion: return std::make_unique<TLargeintField>(table, d, no);
    default: return std::make_unique<TBytesField>(table, d, no);  // 9, 16, 24
    }
}

}  // namespace

// The field keeps the table's address and its own copy of the descriptor. The address holds
// because a TAdsTable can be neither copied nor moved.
TField::TField(const TAdsTable& table, FieldDescriptor descriptor, int fieldNo)
    : table_(&table), descriptor_(std::move(descriptor)), fieldNo_(fieldNo) {}

std::string TField::AsString() const { return table_->ValueText(descriptor_); }

std::shared_ptr<tavelo::IncomingText> TField::AsIncomingText(std::size_t room) const {
    return table_->IncomingValue(descriptor_, room);
}

std::uint64_t TField::DataSize() const { return table_->ValueSize(descriptor_); }

TAdsTable::TAdsTable(std::string name) : Name(std::move(name)) {}

TAdsTable::~TAdsTable() { Close(); }

// Keeps the names in step with the open files: TablePath is built from them on each call and would
// otherwise name a file other than the one being read.
void TAdsTable::CheckInactive() const {
    if (Active()) throw EADSDatabaseError(Name + ": Cannot perform this operation on an open dataset", kDatasetOpen);
}

void TAdsTable::SetDatabaseName(const std::string& name) {
    CheckInactive();
    databaseName_ = name;
}

void TAdsTable::SetTableName(const std::string& name) {
    CheckInactive();
    tableName_ = name;
}

std::string TAdsTable::TablePath() const {
    // Without this case an empty directory would yield "/" plus the table name, a path from the
    // root.
    if (databaseName_.empty()) return tableName_;  // the current folder
    return DirectoryPath(databaseName_) + kPathSeparator + tableName_;
}

void TAdsTable::Open() {
    if (Active()) return;
    try {
        // Runs before any member is set, so a failure here has nothing to undo.
        AdsEngine::Connect(DirectoryPath(databaseName_));
    } catch (const Error& e) {
        throw EADSDatabaseError(e.what(), e.Code());  // the engine's text alone
    }
    const std::string path = TablePath();
    try {
        FileSource::OpenResult result{};
        auto source = FileSource::Open(path, result);
        if (result == FileSource::OpenResult::NotFound)
            throw Error(kTableNotFound, "The specified table does not exist. Table name: " + path);
        if (!source) throw Error(kTableNotReadable, "The table cannot be opened for reading. Table name: " + path);
        // From here Active() is true, so any failure below has to go through Close, or a
        // half-opened table would count as open.
        table_ = std::make_unique<AdtFile>(std::move(source), path);
        OpenMemoFile();
        MakeFields();
        // 0 means that no record is visible; the table is then open with an empty record_.
        recNo_ = table_->NextVisible(1);
        if (recNo_ != 0) record_ = table_->ReadRecord(recNo_);
    } catch (const Error& e) {
        Close();
        throw EADSDatabaseError(Name + ": " + e.what(), e.Code());
    } catch (...) {
        // Other exceptions, such as a failed allocation, pass on unchanged, but the table is
        // closed first all the same.
        Close();
        throw;
    }
}

void TAdsTable::OpenMemoFile() {
    if (!table_->HasMemoFields()) return;
    const std::string memoPath = FindMemoFile(table_->Path());
    FileSource::OpenResult result{};
    // An empty path means no memo file was found. That and a failed open both end in the same
    // error, so result is not looked at.
    auto source = memoPath.empty() ? nullptr : FileSource::Open(memoPath, result);
    if (!source)
        throw Error(kMemoNotFound,
                    "The table's memo file does not exist or cannot be read. Table name: " + table_->Path());
    memo_ = std::make_unique<MemoFile>(std::move(source), memoPath);
}

void TAdsTable::MakeFields() {
    int no = 0;
    for (const FieldDescriptor& d : table_->Fields()) {
        const std::string code = std::to_string(d.Type);
        switch (KindOf(d.Type)) {
        case FieldKind::Unicode:
            throw EADSDatabaseError(Name + ": Unicode field type (" + code + ") is not supported.",
                                    kUnsupportedFieldType);
        case FieldKind::Unknown:
            throw EADSDatabaseError(Name + ": Unknown field type (" + code + ") encountered.", kUnknownFieldType);
        // Numbers start at 1 and have no gaps, since a type that cannot be accepted ends the whole
        // opening; Open then drops the fields made so far.
        default: fields_.push_back(MakeField(*this, d, ++no));
        }
    }
}

// Also clears up after an Open that failed midway, so it must cope with members not yet set.
// Pointers and references to fields dangle afterwards.
void TAdsTable::Close() noexcept {
    fields_.clear();
    record_.clear();
    recNo_ = 0;
    memo_.reset();
    table_.reset();
}

TField* TAdsTable::FindField(const std::string& name) const {
    // If two names differ only in ASCII case, the first in table order is found.
    for (const auto& f : fields_)
        if (EqualsIgnoringAsciiCase(f->FieldName(), name)) return f.get();
    return nullptr;
}

TField& TAdsTable::FieldByName(const std::string& name) const {
    if (TField* f = FindField(name)) return *f;
    throw EDatabaseError(Name + ": Field '" + name + "' not found");
}

std::uint64_t TAdsTable::ValueSize(const FieldDescriptor& field) const {
    if (recNo_ == 0) return 0;
    const FieldKind kind = KindOf(field.Type);
    // A memo or blob field holds only a pointer in the record, and the value's length is read from
    // that pointer without touching the memo file: a 5000-byte memo gives 5000, not the pointer's
    // size. The last condition keeps the read inside record_.
    if ((kind == FieldKind::Memo || kind == FieldKind::Blob) && field.Length == kMemoPointerSize &&
        field.Offset + kMemoPointerSize <= record_.size())
        return GetU32(record_.data() + field.Offset + memo::kPointerLength);
    return field.Length;
}

std::shared_ptr<tavelo::IncomingText> TAdsTable::IncomingValue(const FieldDescriptor& field, std::size_t room) const {
    if (recNo_ == 0) {
        std::string none;
        // The promised room is reserved even for an empty text, so the caller can append without a
        // special case.
        none.reserve(room);
        return std::make_shared<tavelo::IncomingText>(std::move(none));
    }
    try {
        return IncomingFieldText(field, record_, memo_.get(), room,
                                 [](const Error& e) { throw EADSDatabaseError(e.what(), e.Code()); });
    } catch (const Error& e) {
        throw EADSDatabaseError(e.what(), e.Code());
    }
}

std::string TAdsTable::ValueText(const FieldDescriptor& field) const {
    if (recNo_ == 0) return {};
    try {
        return FieldText(field, record_, memo_.get());
    } catch (const Error& e) {
        // The text goes out without the component name that Open puts in front.
        throw EADSDatabaseError(e.what(), e.Code());
    }
}
