/*
 * Writes small table and memo files byte by byte, opens them through the table component, and
 * checks the values, classes, record numbers and error texts that come back. Most tests build
 * bytes with a TableWriter, put them in a scratch folder under the name set in SetUp, and then
 * call Open. Damage is made by patching those bytes at fixed offsets: a 400-byte header, 200 bytes
 * for each field, then records that begin with a 5-byte prefix. A failed open raises an engine
 * error with a code and the component's name in front, while a bad memo value is found later, when
 * it is read. The last test needs no scratch folder and compares the repository's sample table
 * with its text file.
 */
#include "AdsEngine.h"
#include "AdsTable.h"
#include "AdtError.h"
#include "AdtFile.h"
#include "AdtWriter.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "LittleEndian.h"
#include "TableFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace tavelo::adt;
using tavelo::adt::test::TableFixture;
using Value = std::optional<std::string>;

namespace {

// The separator that the table's path takes between its folder and its name.
#ifdef _WIN32
const std::string kSeparator = "\\";
#else
const std::string kSeparator = "/";
#endif

// Gives a test a closed table that points at Servicos.tmp in the scratch folder. The file does not
// exist yet: a test writes it before Open, or leaves it out to see the failure.
class AdsTableTest : public TableFixture {
protected:
    void SetUp() override {
        TableFixture::SetUp();
        // These settings belong to the whole application, so they are put back before each test;
        // otherwise the format chosen by one date test would leak into the tests after it.
        tavelo::ApplicationFormatSettings() = tavelo::FormatSettings{"dd/MM/yyyy", '/'};
        table.SetDatabaseName(Dir());
        table.SetTableName("Servicos.tmp");
    }

    // Opens, and returns the message of the EADSDatabaseError that Open raised.
    EADSDatabaseError OpenFails() {
        // The error is returned as a copy, so a caller can look at both its code and its message
        // after the handler has ended. The table must also have stayed closed after the failure.
        try {
            table.Open();
        } catch (const EADSDatabaseError& e) {
            EXPECT_FALSE(table.Active());
            return e;
        }
        // ADD_FAILURE marks the test as failed but goes on, which a function that returns a value
        // needs; FAIL would return without one. The error with code 0 is there to give the caller
        // something to compare.
        ADD_FAILURE() << "Open succeeded";
        return EADSDatabaseError("", 0);
    }

    // Both helpers read the same field, one as a finished string and one as text that may still be
    // coming in, so that a test can demand the same result of both ways. The 2 asks for room for
    // two more bytes after the text. The copy into a string is made before the temporary incoming
    // text goes away.
    std::string Servico() { return table.FieldByName("Servico").AsString(); }
    std::string IncomingServico() { return std::string(table.FieldByName("Servico").AsIncomingText(2)->Whole()); }

    // Built without a name, so its messages start with "Table1: ".
    TAdsTable table;
};

// One field and one record put the memo pointer at a fixed place, which the damage tests patch.
// Without a value the memo is stored as NULL.
TableWriter OneMemo(const Value& text) {
    TableWriter w;
    w.AddField("Servico", kMemo);
    w.AddRecord({text});
    return w;
}

// One field kind, the bytes stored for it and the text that AsString must make of them.
struct ValueCase {
    const char* label;
    std::uint16_t type;
    // The field's width in the record as its descriptor gives it; the memo and blob rows leave it
    // at 0.
    std::uint32_t length;
    // Raw bytes in the file's own form, not text to be converted; nullopt stores a NULL.
    Value stored;
    std::string expected;
};

// Numbers are stored in little units and come out as text. Money counts ten-thousandths, so 125000
// gives 12.5 and -1 gives -0.0001. A date is a Julian day number: 2440588 is 01/01/1970. A time is
// in milliseconds since midnight, and the extra 500 in the time row is dropped, leaving 13:14:15.
// Blanks are cut from the end of character fields but kept in memos, raw kinds are filled up with
// NUL bytes to their width, and a NULL reads as empty text.
const ValueCase kValueCases[] = {
    {"char trailing blanks", kCharacter, 10, "abc", "abc"},
    {"char leading blanks kept", kCharacter, 10, "  abc  ", "  abc"},
    {"char all blanks", kCharacter, 10, "          ", ""},
    {"char NULL", kCharacter, 10, std::nullopt, ""},
    {"char cut at NUL", kCharacter, 10, std::string("ab\0cd", 5), "ab"},
    {"char Windows-1252 bytes", kCharacter, 12,
     "Or\xE7"
     "amento\xA0",
     "Or\xE7"
     "amento\xA0"},
    {"char full length", kCharacter, 3, "xyz", "xyz"},
    {"cichar", kCiCharacter, 6, "Ab ", "Ab"},
    {"varchar", kVarchar, 6, "x y", "x y"},
    {"memo lines whole", kMemo, 0, "Linha 1\r\nLinha 2\nfim  \r\n  ", "Linha 1\r\nLinha 2\nfim  \r\n  "},
    {"memo one block", kMemo, 0, "12345678", "12345678"},
    {"memo empty", kMemo, 0, "", ""},
    {"memo NULL", kMemo, 0, std::nullopt, ""},
    {"old varchar as memo", kOldVarchar, 0, "v", "v"},
    {"binary bytes", kBinary, 0, std::string("\0\x01\xFF", 3), std::string("\0\x01\xFF", 3)},
    {"image", kImage, 0, "img", "img"},
    {"blob 51", kBlob51, 0, "b51", "b51"},
    {"blob 52", kBlob52, 0, "b52", "b52"},
    {"logical T", kLogical, 1, "T", "True"},
    {"logical F", kLogical, 1, "F", "False"},
    {"logical NULL", kLogical, 1, std::nullopt, ""},
    {"numeric", kNumeric, 8, "12.50", "12.5"},
    {"numeric negative", kNumeric, 8, "-3", "-3"},
    {"numeric NULL", kNumeric, 8, std::nullopt, ""},
    {"date", kDate, 4, StoreDate(2024, 2, 29), "29/02/2024"},
    {"date epoch", kDate, 4, StoreU32(2440588), "01/01/1970"},
    {"date NULL", kDate, 4, std::nullopt, ""},
    {"double", kDouble, 8, StoreDouble(0.1), "0.1"},
    {"double large", kDouble, 8, StoreDouble(1e20), "1E20"},
    {"double small", kDouble, 8, StoreDouble(-1.5e-5), "-1.5E-5"},
    {"double fraction", kDouble, 8, StoreDouble(123456.75), "123456.75"},
    {"double whole", kDouble, 8, StoreDouble(100), "100"},
    {"integer", kInteger, 4, StoreU32(static_cast<std::uint32_t>(-42)), "-42"},
    {"integer NULL", kInteger, 4, std::nullopt, ""},
    {"short", kShortInteger, 2, StoreU16(static_cast<std::uint16_t>(-7)), "-7"},
    {"time", kTime, 4, StoreU32(((13 * 60 + 14) * 60 + 15) * 1000 + 500), "13:14:15"},
    {"timestamp", kTimestamp, 8, StoreTimestamp(2024, 1, 2, (3 * 3600 + 4 * 60 + 5) * 1000), "02/01/2024 03:04:05"},
    {"timestamp NULL", kTimestamp, 8, std::nullopt, ""},
    {"auto-increment", kAutoIncrement, 4, StoreU32(4000000000U), "4000000000"},
    {"raw", kRaw, 4, "ab", std::string("ab\0\0", 4)},
    {"currency double", kCurrencyDouble, 8, StoreDouble(1.23456), "1.2346"},
    {"currency double NULL", kCurrencyDouble, 8, std::nullopt, ""},
    {"money", kMoney, 8, StoreU64(125000), "12.5"},
    {"money negative", kMoney, 8, StoreU64(static_cast<std::uint64_t>(-1)), "-0.0001"},
    {"row version", kRowVersion, 8, StoreU64(1ULL << 40), "1099511627776"},
    {"modification time", kModTime, 8, StoreTimestamp(1999, 12, 31, 86399000), "31/12/1999 23:59:59"},
    {"variable binary", kVarBinary, 3, "a", std::string("a\0\0", 3)},
    {"code 9", kCode9, 2, "z", std::string("z\0", 2)},
};

TEST_F(AdsTableTest, ValuesOfEveryAcceptedKind) {
    for (const ValueCase& c : kValueCases) {
        SCOPED_TRACE(c.label);
        TableWriter w;
        w.AddField("Servico", c.type, c.length);
        w.AddRecord({c.stored});
        WriteTable(w);
        table.Open();
        EXPECT_EQ(Servico(), c.expected);
        EXPECT_EQ(IncomingServico(), c.expected);
        // Needed before the next round: Open does nothing on a table that is already open, so the
        // next case would still read this one's file.
        table.Close();
    }
}

// The table has no records, so the fields come from the descriptors alone. An image must be a blob
// field without passing for a memo field. FieldNo counts from 1 in the order of the file, which
// makes the fourth field number 4.
TEST_F(AdsTableTest, FieldClassesFollowTheKinds) {
    TableWriter w;
    w.AddField("C", kCharacter, 4).AddField("M", kMemo).AddField("B", kImage).AddField("I", kInteger);
    WriteTable(w);
    table.Open();
    EXPECT_NE(dynamic_cast<TAdsStringField*>(&table.FieldByName("C")), nullptr);
    EXPECT_NE(dynamic_cast<TMemoField*>(&table.FieldByName("M")), nullptr);
    EXPECT_EQ(dynamic_cast<TMemoField*>(&table.FieldByName("B")), nullptr);
    EXPECT_NE(dynamic_cast<TBlobField*>(&table.FieldByName("B")), nullptr);
    EXPECT_NE(dynamic_cast<TIntegerField*>(&table.FieldByName("I")), nullptr);
    EXPECT_EQ(table.FieldByName("I").FieldNo(), 4);
    EXPECT_EQ(table.FieldByName("C").Size(), 4u);
}

TEST_F(AdsTableTest, DatesFollowTheApplicationShortDateFormat) {
    // Set before Open and with another order and separator than SetUp's, so a fixed day-first
    // format would not pass.
    tavelo::ApplicationFormatSettings() = tavelo::FormatSettings{"yyyy-MM-dd", '-'};
    TableWriter w;
    w.AddField("Servico", kDate).AddRecord({StoreDate(2023, 7, 4)});
    WriteTable(w);
    table.Open();
    EXPECT_EQ(Servico(), "2023-07-04");
}

TEST_F(AdsTableTest, ALargeMemoIsReadWhole) {
    std::string text;
    // The running number makes the lines differ, so a block read twice or put in the wrong place
    // shows up in the comparison. The loop ends on the size of the text, not on the count of
    // lines.
    for (int i = 0; text.size() < 300000; ++i) text += "Linha " + std::to_string(i) + " \xE7\r\n";
    WriteTable(OneMemo(text));
    table.Open();
    EXPECT_EQ(table.FieldByName("Servico").DataSize(), text.size()) << "known before the value is read";
    EXPECT_EQ(Servico(), text);
    // Taken while the table is open and used after Close below: the incoming text has to hold or
    // finish its bytes on its own.
    const auto incoming = table.FieldByName("Servico").AsIncomingText(2);
    table.Close();
    EXPECT_TRUE(incoming->Append("\r\n")) << "with the room asked for";
    EXPECT_EQ(incoming->Whole(), text + "\r\n") << "the text outlives the table";
    WriteTable(OneMemo(std::nullopt));
    table.Open();
    EXPECT_EQ(table.FieldByName("Servico").DataSize(), 0u);
}

// Which record the table stands on after Open, given which ones are deleted.
struct RecordCase {
    const char* label;
    std::vector<std::pair<Value, bool>> records;  // value, deleted
    // The position in the file counted from 1, deleted records included; 0 when no live record
    // exists.
    std::uint64_t recNo;
    std::string expected;
};

// In "first deleted" record 1 is skipped but still counted, so the table stands on number 2 with
// the value "b". With nothing live, the number is 0 and the field reads as empty rather than
// raising an error.
const RecordCase kRecordCases[] = {
    {"no records", {}, 0, ""},
    {"only deleted", {{"a", true}, {"b", true}}, 0, ""},
    {"first deleted", {{"a", true}, {"b", false}, {"c", false}}, 2, "b"},
    {"first of several", {{"a", false}, {"b", false}}, 1, "a"},
};

TEST_F(AdsTableTest, StandsOnTheFirstRecordNotDeleted) {
    for (const RecordCase& c : kRecordCases) {
        SCOPED_TRACE(c.label);
        TableWriter w;
        w.AddField("Servico", kCharacter, 4);
        for (const auto& [value, deleted] : c.records) w.AddRecord({value}, deleted);
        WriteTable(w);
        table.Open();
        EXPECT_EQ(table.RecNo(), c.recNo);
        EXPECT_EQ(Servico(), c.expected);
        table.Close();
    }
}

// The one live record comes after 50000 deleted ones of 8 bytes (prefix 5, field 3), so the search
// has to run through some 400 kB. The deleted records keep their numbers, hence 50001.
TEST_F(AdsTableTest, SkipsManyDeletedRecords) {
    TableWriter w;
    w.AddField("Servico", kCharacter, 3);
    for (int i = 0; i < 50000; ++i) w.AddRecord({"del"}, true);
    w.AddRecord({"yes"});
    WriteTable(w);
    table.Open();
    EXPECT_EQ(table.RecNo(), 50001u);
    EXPECT_EQ(Servico(), "yes");
}

TEST_F(AdsTableTest, AZeroPrefixIsALiveRecordAndBitZeroMeansDeleted) {
    TableWriter w;
    w.AddField("Servico", kCharacter, 1).AddRecord({"a"}).AddRecord({"b"});
    auto bytes = w.TableBytes();
    // The header's 400 bytes and one field's 200 put the first record at 600. A record is 6 bytes
    // long, 5 of prefix and 1 of text, so the second record's prefix starts at 606. Patching both
    // makes the first record deleted and the second live.
    const std::size_t first = 400 + 200;
    bytes[first] = 0x01;      // deleted, though not 0x05
    bytes[first + 6] = 0x00;  // an older table's live record
    WriteBytes("Servicos.tmp", bytes);
    table.Open();
    EXPECT_EQ(Servico(), "b");
}

TEST_F(AdsTableTest, FieldNamesAreMatchedWithoutRegardToCase) {
    for (const char* stored : {"SERVICO", "servico", "SeRvIcO"}) {
        SCOPED_TRACE(stored);
        TableWriter w;
        // The field wanted comes second, so a lookup that falls back on the first field would
        // return the number instead of "x". FieldName must still give the spelling stored in the
        // file, not the one asked for.
        w.AddField("Outro", kInteger).AddField(stored, kCharacter, 5).AddRecord({StoreU32(1), "x"});
        WriteTable(w);
        table.Open();
        EXPECT_EQ(Servico(), "x");
        EXPECT_EQ(table.FieldByName("Servico").FieldName(), stored);
        table.Close();
    }
}

// The message repeats the spelling of the caller. A missing field is a mistake in the asking, not
// in the file, so the table stays usable and the other field can still be read.
TEST_F(AdsTableTest, AMissingFieldIsNamedAsAskedAndTheTableStaysOpen) {
    TableWriter w;
    w.AddField("Descricao", kMemo).AddRecord({"x"});
    WriteTable(w);
    table.Open();
    try {
        table.FieldByName("Servico");
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Table1: Field 'Servico' not found");
        // The error must be of the general class and not the engine's: code that handles engine
        // errors separately would otherwise take it for a failure of the file.
        EXPECT_EQ(dynamic_cast<const EADSDatabaseError*>(&e), nullptr);
    }
    EXPECT_TRUE(table.Active());
    // FindField answers a missing name with null, where FieldByName throws.
    EXPECT_EQ(table.FindField("sERVICO"), nullptr);
    EXPECT_EQ(table.FieldByName("descricao").AsString(), "x");
}

TEST_F(AdsTableTest, RefusesFieldKindsItDoesNotAccept) {
    // The numbers 26 to 28 get a message and code of their own, for Unicode fields; the others
    // here are reported as unknown, with the number as read, up to the largest 16-bit value.
    const std::pair<std::uint16_t, std::string> cases[] = {
        {0, "Table1: Unknown field type (0) encountered."},
        {19, "Table1: Unknown field type (19) encountered."},
        {25, "Table1: Unknown field type (25) encountered."},
        {29, "Table1: Unknown field type (29) encountered."},
        {50, "Table1: Unknown field type (50) encountered."},
        {65535, "Table1: Unknown field type (65535) encountered."},
        {26, "Table1: Unicode field type (26) is not supported."},
        {27, "Table1: Unicode field type (27) is not supported."},
        {28, "Table1: Unicode field type (28) is not supported."},
    };
    for (const auto& [type, message] : cases) {
        SCOPED_TRACE(type);
        TableWriter w;
        // A sound field stands before the refused one: one bad kind fails the whole open, even if
        // the caller would read just the first field.
        w.AddField("Servico", kCharacter, 4).AddField("Outro", type, 8).AddRecord({"a", "b"});
        WriteTable(w);
        const EADSDatabaseError e = OpenFails();
        EXPECT_EQ(e.Message(), message);
        EXPECT_EQ(e.ACEErrorCode, type >= 26 && type <= 28 ? kUnsupportedFieldType : kUnknownFieldType);
    }
}

TEST_F(AdsTableTest, AMissingTableNamesTheTableAndThePath) {
    // Nothing has been written to the scratch folder, so the folder is found and the table is not.
    const EADSDatabaseError e = OpenFails();
    EXPECT_EQ(e.Message(), "Table1: Error 7008: The specified table does not exist. Table name: " + Dir() + kSeparator +
                               "Servicos.tmp");
    EXPECT_EQ(e.ACEErrorCode, kTableNotFound);
}

// The name exists, so the error must be 7009, not readable, and not 7008, does not exist.
TEST_F(AdsTableTest, AFolderInPlaceOfTheTableCannotBeRead) {
    std::filesystem::create_directory(PathOf("Servicos.tmp"));
    const EADSDatabaseError e = OpenFails();
    EXPECT_EQ(e.ACEErrorCode, kTableNotReadable);
    // Searching backwards from position 0 can match at the start alone, so this tests a prefix.
    // The rest of the message is left open and printed if the check fails.
    EXPECT_EQ(e.Message().rfind("Table1: Error 7009: ", 0), 0u) << e.Message();
}

#ifndef _WIN32
// A plain open of a FIFO for reading blocks until a writer comes, and none comes here. Were the
// file's kind not checked without blocking, the test would hang rather than fail.
TEST_F(AdsTableTest, APipeInPlaceOfTheTableIsRefusedWithoutWaiting) {
    ASSERT_EQ(::mkfifo(PathOf("Servicos.tmp").c_str(), 0600), 0);
    EXPECT_EQ(OpenFails().ACEErrorCode, kTableNotReadable);
}
#endif

// The folder is checked before the table, so the code is 7001 and not 7008. The path is quoted as
// it was given, and the message has no "Table1: " in front.
TEST_F(AdsTableTest, AMissingFolderIsRefusedByTheConnectionWithoutTheComponentName) {
    table.SetDatabaseName(Dir() + "/nowhere");
    const EADSDatabaseError e = OpenFails();
    EXPECT_EQ(e.Message(), "Error 7001: The folder does not exist or is not a folder. Path: " + Dir() + "/nowhere");
    EXPECT_EQ(e.ACEErrorCode, kFolderNotFound);
}

TEST_F(AdsTableTest, DirectoryNamesAndConnections) {
    // A slash or backslash at the end of the folder is replaced by the platform's one separator,
    // so the path never shows two.
    table.SetDatabaseName(Dir() + "/");
    EXPECT_EQ(table.TablePath(), Dir() + kSeparator + "Servicos.tmp");
    table.SetDatabaseName(Dir() + "\\");
    EXPECT_EQ(table.TablePath(), Dir() + kSeparator + "Servicos.tmp");
    table.SetDatabaseName("TMP");  // no aliases: a folder relative to the current one
    EXPECT_EQ(table.TablePath(), "TMP" + kSeparator + "Servicos.tmp");

    WriteTable(OneMemo("x"));
    table.SetDatabaseName(Dir() + "/");
    table.Open();
    EXPECT_TRUE(AdsEngine::IsConnected(Dir()));
    std::string upper = Dir();
    // toupper is undefined for negative values, which a plain char can hold for bytes above 127;
    // hence the step through unsigned char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(AdsEngine::IsConnected(upper));
    // Counted while the table is open through the name with a slash at its end. Opening it again
    // without the slash must find the same connection, not add a second one for the same folder.
    const std::size_t connections = AdsEngine::ConnectionCount();
    table.Close();
    table.SetDatabaseName(Dir());
    table.Open();
    EXPECT_EQ(AdsEngine::ConnectionCount(), connections);
}

TEST_F(AdsTableTest, SettingsChangeOnlyWhileClosed) {
    WriteTable(OneMemo("x"));
    table.Open();
    // Both setters are tried on the open table, and each must throw before it changes anything:
    // the names compared after the loop are still those from SetUp.
    for (const auto& set : std::vector<std::function<void()>>{[&] { table.SetDatabaseName("/tmp"); },
                                                              [&] { table.SetTableName("Outra.tmp"); }}) {
        try {
            set();
            ADD_FAILURE() << "no error";
        } catch (const EADSDatabaseError& e) {
            EXPECT_EQ(e.Message(), "Table1: Cannot perform this operation on an open dataset");
        }
    }
    EXPECT_EQ(table.DatabaseName(), Dir());
    EXPECT_EQ(table.TableName(), "Servicos.tmp");
    table.Open();  // already open: nothing happens
    EXPECT_TRUE(table.Active());
    // A second Close does nothing, like a second Open. Once closed, the table takes a new name
    // again, and asking for a field raises an error because no fields are there.
    table.Close();
    table.Close();
    EXPECT_FALSE(table.Active());
    table.SetTableName("Outra.tmp");
    EXPECT_THROW(table.FieldByName("Servico"), EDatabaseError);
}

// The name given to the constructor takes the place of "Table1" in front of the engine's text.
TEST_F(AdsTableTest, MessagesCarryTheComponentName) {
    TAdsTable other("Tabela");
    other.SetDatabaseName(Dir());
    other.SetTableName("Nada.tmp");
    try {
        other.Open();
        FAIL();
    } catch (const EADSDatabaseError& e) {
        EXPECT_EQ(e.Message().rfind("Tabela: Error 7008", 0), 0u);
    }
}

TEST_F(AdsTableTest, OpeningNeverChangesTheFiles) {
    WriteTable(OneMemo("texto"));
    const auto before = std::filesystem::last_write_time(PathOf("Servicos.tmp"));
    // With reading as the one permission left, an open that asks for write access is refused by
    // the system for an ordinary user. The time was taken before this change, which does not touch
    // it.
    std::filesystem::permissions(PathOf("Servicos.tmp"), std::filesystem::perms::owner_read);
    table.Open();
    EXPECT_EQ(Servico(), "texto");
    table.Close();
    EXPECT_EQ(std::filesystem::last_write_time(PathOf("Servicos.tmp")), before);
}

// --- The memo file ---

TEST_F(AdsTableTest, TheMemoFileIsFoundWithoutRegardToCase) {
    for (const char* name : {"SERVICOS.ADM", "servicos.Adm"}) {
        SCOPED_TRACE(name);
        WriteTable(OneMemo("caso"));
        std::filesystem::rename(PathOf("Servicos.adm"), PathOf(name));
        table.Open();
        EXPECT_EQ(Servico(), "caso");
        table.Close();
        // Left in place, the renamed file could stand beside the next round's memo file as a
        // second match for the same table.
        std::filesystem::remove(PathOf(name));
    }
}

// The open itself must fail, not the first reading of a memo, so a caller learns of the missing
// file before it uses the table.
TEST_F(AdsTableTest, AMissingMemoFileFailsTheOpen) {
    WriteTable(OneMemo("x"));
    std::filesystem::remove(PathOf("Servicos.adm"));
    const EADSDatabaseError e = OpenFails();
    EXPECT_EQ(e.ACEErrorCode, kMemoNotFound);
    EXPECT_EQ(e.Message().rfind("Table1: Error 7013: ", 0), 0u) << e.Message();
}

// Patches the memo file, opens, and returns the message of the failed read.
struct MemoCase {
    const char* label;
    // Gets the bytes of both files, since a bad pointer lies in the table and a bad block size in
    // the memo file.
    std::function<void(std::vector<std::uint8_t>& table, std::vector<std::uint8_t>& memo)> damage;
    // True where the memo file's header is unusable, which Open notices; false where the fault
    // lies in one value and shows when that value is read.
    bool openFails;
    int code;
};

// The block number takes the 4 bytes here and the length the 4 after them. The sum holds for a
// table with a single field.
constexpr std::size_t kPointer = 400 + 200 + 5;  // the first record's memo pointer

const MemoCase kMemoCases[] = {
    {"pointer past the end", [](auto& t, auto&) { PutU32(&t[kPointer], 1000); }, false, kMemoDamaged},
    {"length past the end", [](auto& t, auto&) { PutU32(&t[kPointer + 4], 0xFFFFFFFFU); }, false, kMemoDamaged},
    {"block times block size overflows 32 bits",
     [](auto& t, auto& m) {
         // Both factors are 0xFFFFFFFF. Multiplied in 32 bits they wrap around to 1, an offset
         // well inside the file, so the product has to be formed in a wider type for the damage to
         // be seen. The block size is stored big-endian, unlike the pointer.
         PutU32(&t[kPointer], 0xFFFFFFFFU);
         PutU32BE(&m[4], 0xFFFFFFFFU);
     },
     false, kMemoDamaged},
    {"memo file cut short", [](auto&, auto& m) { m.resize(1030); }, false, kMemoDamaged},
    {"block size 0", [](auto&, auto& m) { PutU32BE(&m[4], 0); }, true, kMemoDamaged},
    {"memo header cut short", [](auto&, auto& m) { m.resize(5); }, true, kMemoDamaged},
};

TEST_F(AdsTableTest, DamagedMemoValuesRaiseTheEngineText) {
    for (const MemoCase& c : kMemoCases) {
        SCOPED_TRACE(c.label);
        const TableWriter w = OneMemo("um texto de memo");
        auto t = w.TableBytes();
        auto m = w.MemoBytes();
        c.damage(t, m);
        WriteBytes("Servicos.tmp", t);
        WriteBytes("Servicos.adm", m);
        if (c.openFails) {
            EXPECT_EQ(OpenFails().ACEErrorCode, c.code);
            continue;
        }
        table.Open();
        // The value is asked for both ways, and either must raise the error. Its message starts
        // with "Error" and not with the component's name, which Open's failures carry.
        for (const bool incoming : {false, true}) {
            try {
                incoming ? IncomingServico() : Servico();
                ADD_FAILURE() << "no error";
            } catch (const EADSDatabaseError& e) {
                EXPECT_EQ(e.ACEErrorCode, c.code);
                EXPECT_EQ(e.Message().rfind("Error " + std::to_string(c.code) + ": ", 0), 0u) << e.Message();
            }
        }
        table.Close();
    }
}

// The memo's bytes that come in after the value was given: a file cut short meanwhile fails them
// with the engine's text where they are waited for.
TEST_F(AdsTableTest, AMemoCutShortWhileItComesInRaisesTheEngineText) {
    // Three megabytes, so that a good part of the memo is still to come when the file is cut. The
    // pointer and length fit the file at the time the value is given, which is why the error is a
    // failed read and not a damaged memo.
    WriteTable(OneMemo(std::string(3u << 20, 'm')));
    table.Open();
    const auto incoming = table.FieldByName("Servico").AsIncomingText(2);
    std::filesystem::resize_file(std::filesystem::path(Dir()) / "Servicos.adm", 1030);
    try {
        incoming->Whole();
        FAIL() << "no error";
    } catch (const EADSDatabaseError& e) {
        EXPECT_EQ(e.ACEErrorCode, kReadFailed);
        EXPECT_EQ(e.Message().rfind("Error " + std::to_string(kReadFailed) + ": ", 0), 0u) << e.Message();
    }
    table.Close();
}

TEST_F(AdsTableTest, CompressedMemosAreRefusedClearly) {
    TableWriter w;
    // The length of 16 is what marks the memo as compressed; the other memos here have none, and
    // the stored bytes are plain text. Open accepts such a field, and the refusal comes with the
    // reading and names the field.
    w.AddField("Servico", kMemo, 16).AddRecord({"comprimido"});
    WriteTable(w);
    table.Open();
    try {
        Servico();
        FAIL() << "no error";
    } catch (const EADSDatabaseError& e) {
        EXPECT_EQ(e.ACEErrorCode, kCompressedMemo);
        EXPECT_EQ(e.Message(), "Error 7015: Compressed memo values are not supported. Field: Servico");
    }
}

// --- Damaged table files ---

struct DamageCase {
    // A change to a sound table's bytes and the code with which Open must refuse the result.
    const char* label;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    int code;
};

// The table patched here has two fields, so its data starts at 400 + 2 * 200 = 800 and a record is
// 5 + 8 + 4 = 17 bytes. The header holds the data offset at 0x20, the record length at 0x24 and
// the column count at 0x166; a descriptor holds its field's offset at 131 and length at 135. A
// file without a full, right signature is no table at all; later faults make it a damaged one.
const DamageCase kDamageCases[] = {
    {"empty file", [](auto& t) { t.clear(); }, kNotATable},
    {"shorter than the signature", [](auto& t) { t.resize(10); }, kNotATable},
    {"wrong signature", [](auto& t) { t[0] = 'a'; }, kNotATable},
    {"header cut short", [](auto& t) { t.resize(300); }, kTableDamaged},
    {"descriptors cut short", [](auto& t) { t.resize(500); }, kTableDamaged},
    {"data offset off by one", [](auto& t) { PutU32(&t[0x20], 801); }, kTableDamaged},
    {"column count lies", [](auto& t) { PutU16(&t[0x166], 3); }, kTableDamaged},
    {"many columns, tiny file",
     [](auto& t) {
         // Count and data offset agree with each other here (400 + 200 * 65535 = 13107400), so the
         // fault shows only against the real size of the file.
         PutU16(&t[0x166], 0xFFFF);
         PutU32(&t[0x20], 400 + 200 * 0xFFFF);
     },
     kTableDamaged},
    {"record length below the prefix", [](auto& t) { PutU32(&t[0x24], 4); }, kTableDamaged},
    {"field before the prefix", [](auto& t) { PutU32(&t[400 + 131], 3); }, kTableDamaged},
    {"field past the record", [](auto& t) { PutU32(&t[400 + 135], 100); }, kTableDamaged},
    {"field offset overflows",
     [](auto& t) {
         // Offset plus length wraps around in 32 bits: 0xFFFFFFF0 + 0x20 = 0x10, or 16, which
         // would seem to fit the 17-byte record.
         PutU32(&t[400 + 131], 0xFFFFFFF0U);
         PutU32(&t[400 + 135], 0x20);
     },
     kTableDamaged},
    {"integer of 3 bytes", [](auto& t) { PutU32(&t[600 + 135], 3); }, kTableDamaged},
};

TEST_F(AdsTableTest, DamagedTablesAreRefused) {
    TableWriter w;
    w.AddField("Servico", kCharacter, 8).AddField("N", kInteger).AddRecord({"a", StoreU32(1)});
    for (const DamageCase& c : kDamageCases) {
        SCOPED_TRACE(c.label);
        // Fresh bytes for each case, so that the damages do not add up.
        auto t = w.TableBytes();
        c.damage(t);
        WriteBytes("Servicos.tmp", t);
        const EADSDatabaseError e = OpenFails();
        EXPECT_EQ(e.ACEErrorCode, c.code);
        EXPECT_EQ(e.Message().rfind("Table1: Error " + std::to_string(c.code) + ": ", 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find("Table name: " + Dir() + kSeparator + "Servicos.tmp"), std::string::npos);
    }
}

// A table whose size is not its data offset plus its records is damaged: the job fails with
// the file's name instead of printing fewer records, or none, in silence.
TEST_F(AdsTableTest, ATableWhoseSizeDisagreesWithItsRecordCountIsDamaged) {
    // Records of 9 bytes (prefix 5, field 4) from offset 600 make a file of 627 bytes. Cutting 8
    // leaves one byte of record 3, and a count of 0xFFFFFFFF first fails at record 4. The first
    // two records are deleted, so a count of 2 that was believed would look like a table with
    // nothing to print.
    TableWriter w;
    w.AddField("Servico", kCharacter, 4).AddRecord({"del"}, true).AddRecord({"del"}, true);
    w.AddRecord({"live"});
    const struct {
        const char* label;
        std::uint32_t count;
        int change;  // bytes added to (or cut from) the file's end
        // The part of the message that differs between the cases; the whole text is compared, so
        // its wording counts.
        const char* what;
    } cases[] = {
        {"count far above the file", 0xFFFFFFFFU, 0, "the file is cut short in record 4 of its 4294967295"},
        {"last record cut short", 3, -3, "the file is cut short in record 3 of its 3"},
        {"one byte of the last record", 3, -8, "the file is cut short in record 3 of its 3"},
        {"count below the file", 2, 0, "the file holds more than the 2 records that its header counts"},
        {"none of three counted", 0, 0, "the file holds more than the 0 records that its header counts"},
        {"a byte past the last record", 3, 1, "the file holds more than the 3 records that its header counts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto t = w.TableBytes();
        PutU32(&t[0x18], c.count);
        // The sum is made in a signed type because the change may be negative; added bytes are
        // zeros.
        t.resize(static_cast<std::size_t>(static_cast<long>(t.size()) + c.change), 0);
        WriteBytes("Servicos.tmp", t);
        const EADSDatabaseError e = OpenFails();
        EXPECT_EQ(e.ACEErrorCode, kTableDamaged);
        EXPECT_EQ(e.Message(), "Table1: Error 7011: The table is damaged: " + std::string(c.what) +
                                   ". Table name: " + Dir() + kSeparator + "Servicos.tmp");
    }
    // The same records with a true count read as ever.
    WriteBytes("Servicos.tmp", w.TableBytes());
    table.Open();
    EXPECT_EQ(Servico(), "live");
    table.Close();
}

}  // namespace

namespace {

// Guards the two example files against drifting apart: whoever changes one must renew the other.
TEST(SampleTableTest, TheSampleTableHoldsTheSampleTextByteForByte) {
    const std::string dir = std::string(TAVELO_SOURCE_DIR) + "/examples/handoff";
    // Binary mode keeps Windows from turning the line ends into single newlines, which would break
    // the comparison with the table's bytes.
    std::ifstream in(dir + "/servicos.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An unreadable file gives an empty text, so the test stops here instead of comparing against
    // nothing. The two checks after it catch a sample whose line ends or encoding were converted.
    ASSERT_GT(text.size(), 5000u);
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    // The literal is split because a hex escape takes in as many hex digits as follow, and the A
    // of the next part is one.
    EXPECT_NE(text.find("OR\xC7"
                        "AMENTO"),
              std::string::npos);  // Windows-1252, not UTF-8
    TAdsTable table;
    table.SetDatabaseName(dir);
    table.SetTableName("Servicos.tmp");
    table.Open();
    EXPECT_EQ(table.FieldByName("Servico").AsString(), text);
}

}  // namespace
