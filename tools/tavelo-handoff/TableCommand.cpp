// "table": what the program sees in a table file. "make-table": writes tables for tests and the
// sample hand-off.
#include "Commands.h"

#include "AdsTable.h"
#include "AdtError.h"
#include "AdtFile.h"
#include "AdtWriter.h"
#include "Exceptions.h"
#include "FieldText.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tavelo::adt;

namespace {

const char kTableUsage[] =
    "usage: tavelo-handoff table FILE\n"
    "Lists the fields (name, type code, length, decimals) and every record's values as the\n"
    "program reads them, deleted records marked, then the record the table component stands on.\n"
    "Values are printed byte for byte (Windows-1252), except that \\ is written as \\\\, CR as \\r,\n"
    "LF as \\n, TAB as \\t and the other control bytes as \\xHH, so that one value stays on one line.\n";

const char kMakeTableUsage[] =
    "usage: tavelo-handoff make-table OUT --field NAME:KIND[:LENGTH[:DECIMALS]] ...\n"
    "                                     [--deleted] --record VALUE ... ...\n"
    "Writes the table OUT and, with memo or binary fields, its memo file OUT's name + .adm.\n"
    "KIND: char cichar varchar memo binary image logical numeric date double integer short time\n"
    "      timestamp autoinc raw curdouble money rowversion modtime varbinary, or a type code.\n"
    "      char, cichar, varchar, numeric and raw need a LENGTH.\n"
    "--record takes one VALUE per field, in field order; --deleted marks the next record deleted.\n"
    "VALUE: an empty VALUE is NULL; @FILE takes the bytes of FILE (a leading @@ is a literal @);\n"
    "       logical T or F, date YYYY-MM-DD, time hh:mm:ss[.mmm], timestamp and modtime\n"
    "       \"YYYY-MM-DD hh:mm:ss[.mmm]\", money a decimal with up to 4 decimals; other kinds\n"
    "       take their text or bytes as given.\n";

struct KindName {
    const char* name;
    std::uint16_t type;
};
// KindType searches this list by exact name; a type that is missing here can still be given by its
// number.
constexpr KindName kKinds[] = {
    {"char", kCharacter},
    {"cichar", kCiCharacter},
    {"varchar", kVarchar},
    {"memo", kMemo},
    {"binary", kBinary},
    {"image", kImage},
    {"logical", kLogical},
    {"numeric", kNumeric},
    {"date", kDate},
    {"double", kDouble},
    {"integer", kInteger},
    {"short", kShortInteger},
    {"time", kTime},
    {"timestamp", kTimestamp},
    {"autoinc", kAutoIncrement},
    {"raw", kRaw},
    {"curdouble", kCurrencyDouble},
    {"money", kMoney},
    {"rowversion", kRowVersion},
    {"modtime", kModTime},
    {"varbinary", kVarBinary},
};

// Marks a mistake in the arguments, as opposed to a failure while working. MakeTableCommand tells
// the two apart by this type and answers with the usage text and exit code 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Keeps one value on one line and reversible: the backslash is doubled, so a literal \n in the
// data prints as \\n and cannot be taken for a line feed. Bytes from 0x80 up pass unchanged.
std::string Escaped(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        // Where char is signed, a byte such as 0xE7 is negative and would pass the test for
        // control bytes below; the unsigned copy prevents that.
        const auto b = static_cast<unsigned char>(c);
        if (c == '\\')
            out += "\\\\";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (b < 0x20 || b == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", b);
            out += buf;
        } else
            out += c;
    }
    return out;
}

// Written by length and without a format string, so a percent sign in a value has no effect.
void Print(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

// Turns a null result into an exception, so callers always get a usable source, which they own.
std::unique_ptr<ByteSource> OpenSource(const std::string& path) {
    FileSource::OpenResult result{};
    auto source = FileSource::Open(path, result);
    if (!source) throw std::runtime_error("cannot open " + path);
    return source;
}

// The verdict of the table component itself, opened on the file's folder and name.
std::string ComponentVerdict(const std::string& file) {
    // The component wants folder and file name separately. A bare name such as "a.adt" has no
    // parent path, so the current directory is passed as ".".
    const std::filesystem::path p(file);
    TAdsTable table;
    table.SetDatabaseName(p.has_parent_path() ? p.parent_path().string() : std::string("."));
    table.SetTableName(p.filename().string());
    // A refusal to open is an answer here, not an error: its message becomes the last line of the
    // listing and the exit code stays 0.
    try {
        table.Open();
    } catch (const Exception& e) {
        return e.Message();
    }
    return table.RecNo() == 0 ? table.Name + " has no current record"
                              : table.Name + " stands on record " + std::to_string(table.RecNo());
}

// Reads the file directly through AdtFile and prints memo file, fields and records, then lets
// ComponentVerdict open the same file through the table component. An exception outside the
// per-field try ends the listing and becomes exit code 1 in TableCommand.
int ListTable(const std::string& file) {
    const AdtFile table(OpenSource(file), file);
    std::unique_ptr<MemoFile> memo;
    // A memo file that cannot be found does not stop the listing: memo stays null, the line says
    // (missing), and FieldText is called with the null pointer.
    if (table.HasMemoFields()) {
        const std::string memoPath = FindMemoFile(file);
        if (!memoPath.empty()) memo = std::make_unique<MemoFile>(OpenSource(memoPath), memoPath);
        Print("memo file " + (memoPath.empty() ? std::string("(missing)") : memoPath));
    }
    Print("fields " + std::to_string(table.Fields().size()));
    for (const FieldDescriptor& f : table.Fields())
        Print("  " + f.Name + " type " + std::to_string(f.Type) + " length " + std::to_string(f.Length) + " decimals " +
              std::to_string(f.Decimals));
    // The header's count is added only when it differs, for example "records 3 (the header says
    // 5)".
    std::string count = "records " + std::to_string(table.RecordCount());
    if (table.HeaderRecordCount() != table.RecordCount())
        count += " (the header says " + std::to_string(table.HeaderRecordCount()) + ")";
    Print(count);
    // Record numbers start at 1, so the last one equals the count.
    for (std::uint64_t n = 1; n <= table.RecordCount(); ++n) {
        const std::vector<std::uint8_t> record = table.ReadRecord(n);
        Print("record " + std::to_string(n) + (AdtFile::IsDeleted(record) ? " deleted" : ""));
        for (const FieldDescriptor& f : table.Fields()) {
            // Caught for each field, so one unreadable value prints its error after "!" in place
            // of "=" and the remaining fields and records still appear.
            try {
                Print("  " + f.Name + " = " + Escaped(FieldText(f, record, memo.get())));
            } catch (const Error& e) {
                Print("  " + f.Name + " ! " + e.what());
            }
        }
    }
    Print(ComponentVerdict(file));
    return 0;
}

// Binary mode keeps CR LF pairs and other bytes unchanged. The path comes from the command line,
// so a file that does not open counts as a usage error.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UsageError("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The whole text must be a number that fits T: "12x", an empty text, a leading space or 70000 for
// a 16-bit type all throw. what only names the value in the message.
template <typename T>
T Number(std::string_view text, const std::string& what) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        throw UsageError("not a valid " + what + ": " + std::string(text));
    return value;
}

// Gives the milliseconds since midnight. 01:02:03.250 is (1 * 60 + 2) * 60 + 3 = 3723 seconds, so
// 3723250; the largest result is 86399999 for 23:59:59.999.
std::uint32_t Milliseconds(std::string_view t) {
    // hh:mm:ss[.mmm]
    if (t.size() < 8 || t[2] != ':' || t[5] != ':' || (t.size() > 8 && t[8] != '.'))
        throw UsageError("not a time hh:mm:ss[.mmm]: " + std::string(t));
    const auto h = Number<std::uint32_t>(t.substr(0, 2), "hour");
    const auto m = Number<std::uint32_t>(t.substr(3, 2), "minute");
    const auto s = Number<std::uint32_t>(t.substr(6, 2), "second");
    const auto ms = t.size() > 8 ? Number<std::uint32_t>(t.substr(9), "millisecond") : 0U;
    if (h > 23 || m > 59 || s > 59 || ms > 999) throw UsageError("time out of range: " + std::string(t));
    return ((h * 60 + m) * 60 + s) * 1000 + ms;
}

std::string Date(std::string_view d) {
    // The fixed length is tested first, so the two index checks and the substr calls below stay
    // inside the text.
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') throw UsageError("not a date YYYY-MM-DD: " + std::string(d));
    const int y = Number<int>(d.substr(0, 4), "year");
    const int m = Number<int>(d.substr(5, 2), "month");
    const int day = Number<int>(d.substr(8, 2), "day");
    if (y < 1 || m < 1 || m > 12 || day < 1 || day > 31) throw UsageError("date out of range: " + std::string(d));
    return StoreDate(y, m, day);
}

// Money is stored as a whole number of ten-thousandths: "12.5" has its decimals padded to "5000"
// and gives 12 * 10000 + 5000 = 125000.
std::string Money(const std::string& text) {
    const std::size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    std::string frac = dot == std::string::npos ? "" : text.substr(dot + 1);
    if (frac.size() > 4) throw UsageError("money takes up to 4 decimals: " + text);
    frac.append(4 - frac.size(), '0');
    // The sign is taken off before parsing and put on the sum at the end. In "-0.25" the whole
    // part is 0 and could not carry it; this way the result is -2500.
    const bool negative = !whole.empty() && whole[0] == '-';
    const auto units = Number<std::int64_t>(negative ? whole.substr(1) : whole, "amount");
    const auto parts = Number<std::int64_t>(frac, "amount");
    const std::int64_t v = units * 10000 + parts;
    return StoreU64(static_cast<std::uint64_t>(negative ? -v : v));
}

// Converts the text of one value into the bytes for its type and throws UsageError when the text
// does not fit. Types without a case, such as the character, memo and raw kinds, keep their bytes
// as given.
std::string Stored(std::uint16_t type, const std::string& text) {
    switch (type) {
    case kLogical:
        if (text == "T" || text == "F") return text;
        throw UsageError("a logical value is T or F: " + text);
    case kDate: return Date(text);
    case kDouble:
    case kCurrencyDouble: {
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        // strtod stops at the first character it cannot use, so anything left over, as in "1.5x",
        // is rejected here.
        if (end != text.c_str() + text.size()) throw UsageError("not a number: " + text);
        return StoreDouble(v);
    }
    // Parsed as signed for the range check, then cast to keep the same bits: -1 is stored as
    // 0xFFFFFFFF.
    case kInteger: return StoreU32(static_cast<std::uint32_t>(Number<std::int32_t>(text, "integer")));
    case kShortInteger: return StoreU16(static_cast<std::uint16_t>(Number<std::int16_t>(text, "short integer")));
    case kAutoIncrement: return StoreU32(Number<std::uint32_t>(text, "auto-increment value"));
    case kRowVersion: return StoreU64(Number<std::uint64_t>(text, "row version"));
    case kTime: return StoreU32(Milliseconds(text));
    case kTimestamp:
    case kModTime:
        // 19 characters are the date (10), a space and hh:mm:ss (8). Date and Milliseconds check
        // the two parts themselves.
        if (text.size() < 19 || text[10] != ' ') throw UsageError("not a timestamp: " + text);
        return Date(std::string_view(text).substr(0, 10)) + StoreU32(Milliseconds(std::string_view(text).substr(11)));
    case kMoney: return Money(text);
    default: return text;
    }
}

// An empty argument becomes nullopt, the NULL of the table. Otherwise the text, or the content of
// the file named after @, goes through Stored, so a file must hold what the field's type accepts
// too.
std::optional<std::string> Value(std::uint16_t type, const std::string& arg) {
    if (arg.empty()) return std::nullopt;
    // Tested before the single @: "@@home" loses one sign and is stored as "@home", whereas the
    // next line would look for a file of that name.
    if (arg.rfind("@@", 0) == 0) return Stored(type, arg.substr(1));
    if (arg[0] == '@') return Stored(type, FileBytes(arg.substr(1)));
    return Stored(type, arg);
}

// Names come first; anything else must be a decimal type code from 0 to 65535, so a misspelt name
// ends in the error of Number.
std::uint16_t KindType(const std::string& kind) {
    for (const KindName& k : kKinds)
        if (kind == k.name) return k.type;
    return Number<std::uint16_t>(kind, "field kind");
}

// Adds one field to the writer and its type to types. Both lists must stay in the same order,
// because MakeTable pairs the values of a record with types by position.
void AddField(TableWriter& writer, std::vector<std::uint16_t>& types, const std::string& definition) {
    std::vector<std::string> parts;
    // Splits at each colon and keeps empty parts: "NAME:char:20" gives three parts. In the last
    // round colon is npos, and substr cuts the oversized count at the end of the text.
    for (std::size_t start = 0;;) {
        const std::size_t colon = definition.find(':', start);
        parts.push_back(definition.substr(start, colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (parts.size() < 2 || parts.size() > 4 || parts[0].empty())
        throw UsageError("a field is NAME:KIND[:LENGTH[:DECIMALS]]: " + definition);
    const std::uint16_t type = KindType(parts[1]);
    // An omitted length or decimals reaches the writer as 0. A part that is present but empty, as
    // in "A:char::2", is rejected by Number.
    const auto length = parts.size() > 2 ? Number<std::uint32_t>(parts[2], "length") : 0U;
    const auto decimals = parts.size() > 3 ? Number<std::uint16_t>(parts[3], "decimals") : std::uint16_t{0};
    writer.AddField(parts[0], type, length, decimals);
    types.push_back(type);
}

// Handles the arguments in one pass from left to right, so a record takes values for the fields
// defined before it. The output name reaches the writer only in the final Write, so an argument
// error leaves an existing OUT untouched.
int MakeTable(int argc, char** argv) {
    if (argc < 1 || argv[0][0] == '-') throw UsageError("the first argument is the table to write");
    const std::string out = argv[0];
    TableWriter writer;
    std::vector<std::uint16_t> types;
    bool deleted = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A --field with nothing after it does not match here and ends as an unexpected argument.
        if (arg == "--field" && i + 1 < argc) {
            AddField(writer, types, argv[++i]);
        } else if (arg == "--deleted") {
            deleted = true;
        } else if (arg == "--record") {
            // Counts the arguments after --record: with argc 6 and i 3 there are 2 left. The loop
            // below relies on this check when it steps through argv.
            if (argc - i - 1 < static_cast<int>(types.size()))
                throw UsageError("--record takes " + std::to_string(types.size()) + " values");
            std::vector<std::optional<std::string>> values;
            // Values are taken by count and not by look, so a value may itself read "--deleted" or
            // "--field".
            for (const std::uint16_t type : types) values.push_back(Value(type, argv[++i]));
            writer.AddRecord(std::move(values), deleted);
            // The mark holds for one record only; the next one needs its own --deleted.
            deleted = false;
        } else {
            throw UsageError("unexpected argument: " + arg);
        }
    }
    writer.Write(out);
    return 0;
}

}  // namespace

int TableCommand(int argc, char** argv) {
    if (argc != 1 || argv[0][0] == '-') {
        std::fputs(kTableUsage, stderr);
        return 2;
    }
    try {
        return ListTable(argv[0]);
    } catch (const std::exception& e) {
        // Lines printed before the failure are already on standard output, so exit code 1 can come
        // with a partial listing.
        std::fprintf(stderr, "tavelo-handoff table: %s\n", e.what());
        return 1;
    }
}

int MakeTableCommand(int argc, char** argv) {
    try {
        return MakeTable(argc, argv);
    } catch (const UsageError& e) {
        // This handler must stand before the one for std::exception, which is also a base of
        // UsageError and would turn the exit code into 1.
        std::fprintf(stderr, "tavelo-handoff make-table: %s\n%s", e.what(), kMakeTableUsage);
        return 2;
    } catch (const std::invalid_argument& e) {
        // Also counted as a mistake in the arguments, with exit code 2, but reported without the
        // usage text.
        std::fprintf(stderr, "tavelo-handoff make-table: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavelo-handoff make-table: %s\n", e.what());
        return 1;
    }
}
