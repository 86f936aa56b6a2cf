#pragma once
// The services table component: opens a table of the engine's own type with our reader, makes a
// field object per field, stands on the first visible record and gives field values as text.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AdtFile.h"

class TAdsTable;

// A field of an open table. Field objects belong to their table and live until it is closed.
class TField {
public:
    TField(const TAdsTable& table, tavelo::adt::FieldDescriptor descriptor, int fieldNo);
    virtual ~TField() = default;
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    const std::string& FieldName() const { return descriptor_.Name; }
    int FieldNo() const { return fieldNo_; }                   // from 1, in the table's order
    std::uint32_t Size() const { return descriptor_.Length; }  // bytes in the record
    std::uint16_t Decimals() const { return descriptor_.Decimals; }

    // The value of the current record as Windows-1252 bytes; empty with no current record.
    // A value the engine cannot read raises EADSDatabaseError with the engine's text.
    std::string AsString() const;
    // The same value as a text that a memo or blob brings in on a thread of its own, so that
    // its beginning is there before the whole has been read; room for `room` more bytes after
    // it. Its place in the memo file is checked here; a read that fails later raises
    // EADSDatabaseError where its bytes are waited for.
    std::shared_ptr<tavelo::IncomingText> AsIncomingText(std::size_t room) const;
    // The bytes the value takes (a memo's or blob's stored length) without reading it, so that a
    // caller can refuse a value too large for it before it is loaded; 0 with no current record.
    std::uint64_t DataSize() const;

private:
    const TAdsTable* table_;
    tavelo::adt::FieldDescriptor descriptor_;
    int fieldNo_;
};

// Character kinds (4, 20, 23): the stored characters without their trailing blanks.
class TStringField : public TField {
public:
    using TField::TField;
};
class TAdsStringField : public TStringField {
public:
    using TStringField::TStringField;
};
// Binary large objects (6, 7, 51, 52): the stored bytes; memo kinds (5, 8): the whole text.
class TBlobField : public TField {
public:
    using TField::TField;
};
class TMemoField : public TBlobField {
public:
    using TBlobField::TBlobField;
};
// The other accepted kinds, in their usual text form.
class TBooleanField : public TField {
public:
    using TField::TField;
};
class TFloatField : public TField {
public:
    using TField::TField;
};
class TCurrencyField : public TFloatField {
public:
    using TFloatField::TFloatField;
};
class TIntegerField : public TField {
public:
    using TField::TField;
};
class TSmallintField : public TIntegerField {
public:
    using TIntegerField::TIntegerField;
};
class TAutoIncField : public TIntegerField {
public:
    using TIntegerField::TIntegerField;
};
class TLargeintField : public TField {
public:
    using TField::TField;
};
class TDateTimeField : public TField {
public:
    using TField::TField;
};
class TDateField : public TDateTimeField {
public:
    using TDateTimeField::TDateTimeField;
};
class TTimeField : public TDateTimeField {
public:
    using TDateTimeField::TDateTimeField;
};
class TBytesField : public TField {
public:
    using TField::TField;
};

class TAdsTable {
public:
    explicit TAdsTable(std::string name = "Table1");
    ~TAdsTable();
    TAdsTable(const TAdsTable&) = delete;
    TAdsTable& operator=(const TAdsTable&) = delete;

    std::string Name;  // the component name that leads the table's error messages

    // The directory: a name with a backslash or "/" is a path. Settable only while closed.
    const std::string& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const std::string& name);
    const std::string& TableName() const { return tableName_; }
    void SetTableName(const std::string& name);
    // The file that Open reads: the directory path, the separator and the table name.
    std::string TablePath() const;

    // Opens shared and read-only and stands on the first record not marked deleted, or on none.
    // Does nothing when already open. Raises EADSDatabaseError.
    void Open();
    void Close() noexcept;
    bool Active() const { return table_ != nullptr; }
    // The current record's number (from 1), or 0 when there is none.
    std::uint64_t RecNo() const { return recNo_; }

    // By name without regard to ASCII case; raises EDatabaseError "<Name>: Field '<name>' not
    // found" when there is none. The reference stays valid until Close.
    TField& FieldByName(const std::string& name) const;
    TField* FindField(const std::string& name) const;
    TField& Field(int index) const { return *fields_.at(static_cast<std::size_t>(index)); }

private:
    friend class TField;
    std::string ValueText(const tavelo::adt::FieldDescriptor& field) const;
    std::shared_ptr<tavelo::IncomingText> IncomingValue(const tavelo::adt::FieldDescriptor& field,
                                                        std::size_t room) const;
    std::uint64_t ValueSize(const tavelo::adt::FieldDescriptor& field) const;
    void CheckInactive() const;
    void MakeFields();
    void OpenMemoFile();

    std::string databaseName_;
    std::string tableName_;
    std::unique_ptr<tavelo::adt::AdtFile> table_;
    std::unique_ptr<tavelo::adt::MemoFile> memo_;
    std::vector<std::unique_ptr<TField>> fields_;
    std::vector<std::uint8_t> record_;
    std::uint64_t recNo_ = 0;
};
