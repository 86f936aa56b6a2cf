/*
 * Checks the rules by which TIniFile finds sections, keys and values, turns values into integers,
 * and falls back to the caller's default. The cases are exact file bytes, written to a folder made
 * for the running test and read back through the class. FindIniValue and FindIniValueIn run on the
 * same bytes with small read sizes, so the answer must not depend on where a read ends. The last
 * test starts the command-line tool as a separate process and compares its output and exit code.
 */
#include "IniFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// A text that no case holds as a value, so a key found empty can be told from a key not found.
const std::string kDefault = "<default>";

// A folder of its own for each test, removed afterwards.
class IniFileTest : public ::testing::Test {
protected:
    // The folder's name joins the test's name and the process number, so tests running side by
    // side do not share files. It is cleared first because an earlier run that broke off could
    // have left one with the same name.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(::testing::TempDir()) / ("ini_"s + info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Replaces the whole file and returns its path. The stream is a temporary that closes at the
    // end of its statement, so the bytes are on disk before the path is returned. Two calls
    // without a name write the same file.
    std::string Write(const std::string& bytes, const std::string& name = "Relatorio.ini") const {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path.string();
    }
    std::string Missing() const { return (dir_ / "none.ini").string(); }

    fs::path dir_;
};

// The letters a to z over and over. Unlike a run of one letter, this shows a value that was cut
// correctly in length but taken from the wrong place.
std::string Pattern(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

struct ReadCase {
    const char* name;
    std::optional<std::string> file;  // nullopt: there is no file
    std::string section;
    std::string key;
    std::optional<std::string> expected;  // nullopt: the default
};

// Longer than the 2047 bytes to which a value is cut.
const std::string kLong = Pattern(3000);
const std::string kBlanks(70000, ' ');  // longer than one read of the file

// The rules behind the cases: names match without regard to case in ASCII only. The first section
// of a name counts, even if the key stands only in a later one, and within it the first key.
// Blanks around a value go first, then one matching pair of quotes, and then the rest is cut to
// 2047 bytes. So 3000 quoted letters give 2047 letters, while an unpaired quote is kept and counts
// as one of the bytes. CR, LF or both end a line, and a NUL ends the data. The s suffix keeps the
// bytes after a NUL in the literal.
const std::vector<ReadCase>& ReadCases() {
    static const std::vector<ReadCase> cases = {
        {"no file", std::nullopt, "Registro", "NumeroOrc", std::nullopt},
        {"empty file", "", "Registro", "NumeroOrc", std::nullopt},
        {"plain", "[Registro]\r\nNumeroOrc=123\r\n", "Registro", "NumeroOrc", "123"},
        {"key in lower case", "[Destinatario]\r\nNome=Ana\r\n", "Destinatario", "nome", "Ana"},
        {"key in upper case", "[Destinatario]\r\nNome=Ana\r\n", "Destinatario", "NOME", "Ana"},
        {"section in lower case", "[destinatario=1]\r\nFone=1234\r\n", "Destinatario=1", "Fone", "1234"},
        {"section in upper case", "[Destinatario=1]\r\nFone=1234\r\n", "DESTINATARIO=1", "fone", "1234"},
        {"no folding above ASCII", "[S]\r\n\xC7=1\r\n", "S", "\xE7", std::nullopt},
        {"double quotes", "[D]\r\nNome=\"Ana Lima\"\r\n", "D", "Nome", "Ana Lima"},
        {"single quotes", "[D]\r\nNome='Ana'\r\n", "D", "Nome", "Ana"},
        {"mixed quotes stay", "[D]\r\nNome=\"Ana'\r\n", "D", "Nome", "\"Ana'"},
        {"opening quote only", "[D]\r\nNome=\"Ana\r\n", "D", "Nome", "\"Ana"},
        {"closing quote only", "[D]\r\nNome=Ana\"\r\n", "D", "Nome", "Ana\""},
        {"lone quote", "[D]\r\nNome=\"\r\n", "D", "Nome", "\""},
        {"empty quotes", "[D]\r\nNome=\"\"\r\n", "D", "Nome", ""},
        {"one pair removed", "[D]\r\nNome=\"\"Ana\"\"\r\n", "D", "Nome", "\"Ana\""},
        {"blanks around", "[D]\r\n \t Nome \t=  \tAna Lima \t \r\n", "D", "Nome", "Ana Lima"},
        {"blanks inside quotes stay", "[D]\r\nNome=\" Ana \"\r\n", "D", "Nome", " Ana "},
        {"blanks outside quotes", "[D]\r\nNome=  'Ana'  \r\n", "D", "Nome", "Ana"},
        {"empty value", "[D]\r\nNome=\r\n", "D", "Nome", ""},
        {"blank value", "[D]\r\nNome= \t \r\n", "D", "Nome", ""},
        {"value holds =", "[D]\r\nNome=a=b\r\n", "D", "Nome", "a=b"},
        {"key with a blank inside", "[D]\r\nNome Completo = Ana\r\n", "D", "Nome Completo", "Ana"},
        {"key is a prefix", "[D]\r\nNomes=Ana\r\n", "D", "Nome", std::nullopt},
        {"key is longer", "[D]\r\nNo=Ana\r\n", "D", "Nome", std::nullopt},
        {"bytes above 127", "[D]\r\nNome=Jo\xE3o Concei\xE7\xE3o\r\n", "D", "Nome", "Jo\xE3o Concei\xE7\xE3o"},
        {"3000-byte value", "[D]\r\nNome=" + kLong + "\r\n", "D", "Nome", kLong.substr(0, 2047)},
        {"quoted 3000-byte value", "[D]\r\nNome=\"" + kLong + "\"\r\n", "D", "Nome", kLong.substr(0, 2047)},
        {"2047-byte value", "[D]\r\nNome=" + kLong.substr(0, 2047), "D", "Nome", kLong.substr(0, 2047)},
        {"2048-byte value", "[D]\r\nNome=" + kLong.substr(0, 2048), "D", "Nome", kLong.substr(0, 2047)},
        {"entry before any section", "Nome=Ana\r\n[D]\r\n", "D", "Nome", std::nullopt},
        {"key of another section", "[R]\r\nNome=Ana\r\n[D]\r\nCep=1\r\n", "D", "Nome", std::nullopt},
        {"[Destinatario1]", "[Destinatario1]\r\nFone=1\r\n", "Destinatario=1", "Fone", std::nullopt},
        {"[Destinatario 1]", "[Destinatario 1]\r\nFone=1\r\n", "Destinatario=1", "Fone", std::nullopt},
        {"[Destinatario=01]", "[Destinatario=01]\r\nFone=1\r\n", "Destinatario=1", "Fone", std::nullopt},
        {"[Destinatario=10]", "[Destinatario=10]\r\nFone=1\r\n", "Destinatario=1", "Fone", std::nullopt},
        {"entry apart from address", "[Destinatario]\r\nFone=1\r\n[Destinatario=1]\r\nFone=2\r\n", "Destinatario=1",
         "Fone", "2"},
        {"address apart from entry", "[Destinatario=1]\r\nFone=2\r\n[Destinatario]\r\nFone=1\r\n", "Destinatario",
         "Fone", "1"},
        {"first section wins", "[S]\r\nK=1\r\n[S]\r\nK=2\r\n", "S", "K", "1"},
        {"later section unread", "[S]\r\nA=1\r\n[s]\r\nK=2\r\n", "S", "K", std::nullopt},
        {"first key wins", "[S]\r\nK=1\r\nk=2\r\n", "S", "K", "1"},
        {"LF alone", "[S]\nA=1\nK=2\n", "S", "K", "2"},
        {"CR alone", "[S]\rA=1\rK=2\r", "S", "K", "2"},
        {"CR alone, no last line end", "[S]\rK=2", "S", "K", "2"},
        {"sections back to back, LF", "[A]\n[S]\nK=1\n", "S", "K", "1"},
        {"sections back to back, CR", "[A]\r[S]\rK=1\r", "S", "K", "1"},
        {"longer name back to back", "[Sx]\n[S]\nK=1\n", "S", "K", "1"},
        {"mixed line ends", "[A]\r\nK=1\n[S]\rK=3\r\n", "S", "K", "3"},
        {"CR ends a value", "[S]\r\nK=ab\rcd\r\n", "S", "K", "ab"},
        {"LF CR", "[S]\n\rK=2\n\r", "S", "K", "2"},
        {"no comments", "[S]\r\n;nome=x\r\n", "S", ";nome", "x"},
        {"no comments, other key", "[S]\r\n;nome=x\r\n", "S", "nome", std::nullopt},
        {"line without =", "[S]\r\nK\r\nK=2\r\n", "S", "K", "2"},
        {"only a line without =", "[S]\r\nK\r\n", "S", "K", std::nullopt},
        {"NUL ends the data", "[S]\r\nA=1\0\r\nK=2\r\n"s, "S", "K", std::nullopt},
        {"NUL ends a value", "[S]\r\nK=ab\0cd\r\n"s, "S", "K", "ab"},
        {"NUL first", "\0[S]\r\nK=1\r\n"s, "S", "K", std::nullopt},
        {"NUL in a section line", "[S\0]\r\nK=1\r\n"s, "S", "K", std::nullopt},
        {"blanks inside brackets", "[ Registro ]\r\nNumeroOrc=7\r\n", "Registro", "NumeroOrc", "7"},
        {"tabs inside brackets", "[\tRegistro\t]\r\nNumeroOrc=7\r\n", "Registro", "NumeroOrc", "7"},
        {"blanks before bracket", " \t[Registro]\r\nNumeroOrc=7\r\n", "Registro", "NumeroOrc", "7"},
        {"text after bracket", "[Registro] x=y\r\nNumeroOrc=7\r\n", "Registro", "NumeroOrc", "7"},
        {"name to the last ]", "[a]b]\r\nK=1\r\n", "a]b", "K", "1"},
        {"name not to the first ]", "[a]b]\r\nK=1\r\n", "a", "K", std::nullopt},
        {"[ without ] is no section", "[S]\r\n[x\r\nK=1\r\n", "S", "K", "1"},
        {"[ without ] is an entry", "[S]\r\n[K = 1\r\n", "S", "[K", "1"},
        {"[ mid line is no section", "A=[S]\r\nK=1\r\n", "S", "K", std::nullopt},
        {"[ in a value inside", "[S]\r\nA=[T]\r\nK=1\r\n", "S", "K", "1"},
        {"empty section name", "[ ]\r\nK=1\r\n", "", "K", "1"},
        {"empty key name", "[S]\r\n = 1\r\n", "S", "", "1"},
        {"GerarPDF between blanks", "[PDF_Servicos]\r\nGerarPDF= S \r\n", "PDF_Servicos", "GerarPDF", "S"},
        {"GerarPDF quoted", "[PDF_Servicos]\r\nGerarPDF=\"S\"\r\n", "PDF_Servicos", "GerarPDF", "S"},
        {"long key line, no match", "[S]\r\nK" + kBlanks + "x=1\r\nK=2\r\n", "S", "K", "2"},
        {"long key line, match", "[S]\r\nK" + kBlanks + "=1\r\n", "S", "K", "1"},
        {"long line without =", "[S]\r\nK" + kBlanks + "\r\nK=2\r\n", "S", "K", "2"},
        {"long section line", "[S" + kBlanks + "]\r\nK=1\r\n", "S", "K", "1"},
        {"long section name", "[S" + kBlanks + "x]\r\nK=1\r\n", "S", "K", std::nullopt},
        {"long ] line ends section", "[S]\r\n[" + kBlanks + "]\r\nK=1\r\n", "S", "K", std::nullopt},
        {"long line before section", kBlanks + "x[S]\r\n" + kBlanks + "[S]\r\nK=1\r\n", "S", "K", "1"},
        {"long blank value", "[S]\r\nK=ab" + kBlanks + "\r\n", "S", "K", "ab"},
        {"long quoted value", "[S]\r\nK=\"ab" + kBlanks + "\"\r\n", "S", "K", "ab" + kBlanks.substr(0, 2045)},
        {"long value, quote at one end", "[S]\r\nK=\"" + kBlanks + "x\r\n", "S", "K", "\"" + kBlanks.substr(0, 2046)},
    };
    return cases;
}

TEST_F(IniFileTest, ReadRules) {
    for (const ReadCase& c : ReadCases()) {
        SCOPED_TRACE(c.name);
        // A case without a file gets a path inside the test's folder at which nothing was created.
        const std::string path = c.file ? Write(*c.file) : Missing();
        EXPECT_EQ(TIniFile(path).ReadString(c.section, c.key, kDefault), c.expected.value_or(kDefault));
        // However the bytes arrive, the answer is the same.
        const bool small = !c.file || c.file->size() < 8192;
        // Small reads split names, line ends and quotes between two reads at many places. Files of
        // 8192 bytes or more get just two sizes, since reading 70000 blanks a byte at a time is
        // slow.
        for (std::size_t chunk : small ? std::vector<std::size_t>{1, 2, 3, 7, 4096} : std::vector<std::size_t>{7, 4096})
            EXPECT_EQ(tavelo::FindIniValue(path, c.section, c.key, chunk), c.expected) << "chunk " << chunk;
        // The same bytes in memory read as the file does (a missing file has none).
        if (!c.file) continue;
        // Bytes with a NUL inside go through here as well, so the length has to come from the
        // string and not from its first NUL.
        EXPECT_EQ(TIniFile::OverBytes(*c.file).ReadString(c.section, c.key, kDefault), c.expected.value_or(kDefault));
        EXPECT_EQ(tavelo::FindIniValueIn(*c.file, c.section, c.key, 3), c.expected);
    }
}

struct IntegerCase {
    std::string text;
    std::optional<std::int32_t> expected;  // nullopt: the default
};

TEST_F(IniFileTest, IntegerRules) {
    // A value is an optional sign, then decimal digits, or hex digits after $, x or 0x. Decimal
    // numbers must fit a signed 32-bit integer, so 2147483648 gives the default. Hex digits fill
    // the 32 bits as they are: $FFFFFFFF is -1, and with a minus sign it is 1. Leading zeros do
    // not count towards the size, but nine significant hex digits are too many. A blank before the
    // digits is accepted within quotes, one after them is not. An empty pair of braces as the
    // expected value means no value, not 0.
    const std::vector<IntegerCase> cases = {
        {"3", 3},
        {"+3", 3},
        {"0x3", 3},
        {"$A", 10},
        {"-2", -2},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"x1f", 31},
        {"X1F", 31},
        {"0X10", 16},
        {"-0x10", -16},
        {"+$f", 15},
        {"0", 0},
        {"-0", 0},
        {"007", 7},
        {"  3  ", 3},
        {"\" 3\"", 3},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"-$80000000", INT32_MIN},
        {"-$FFFFFFFF", 1},
        {"$000000001", 1},
        {"00000000002147483647", 2147483647},
        {"3a", {}},
        {"3.0", {}},
        {"0x", {}},
        {"$", {}},
        {"x", {}},
        {"2147483648", {}},
        {"-2147483649", {}},
        {"99999999999999999999", {}},
        {"", {}},
        {"+", {}},
        {"-", {}},
        {"$123456789", {}},
        {"$G", {}},
        {"- 3", {}},
        {"--3", {}},
        {"+-3", {}},
        {"\"3 \"", {}},
        {"1e3", {}},
        {"0x0x1", {}},
        {"$-1", {}},
        {"00x3", {}},
        {"3\t4", {}},
        {"\xB3", {}},
    };
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE("value [" + c.text + "]");
        const TIniFile ini(Write("[QtdeTelefones]\r\nNumeroTelefones=" + c.text + "\r\n"));
        // 77 is not the expected value of any case, so the default cannot be mistaken for a number
        // that was read.
        EXPECT_EQ(ini.ReadInteger("QtdeTelefones", "NumeroTelefones", 77), c.expected.value_or(77));
    }
    EXPECT_EQ(TIniFile(Missing()).ReadInteger("QtdeTelefones", "NumeroTelefones", 0), 0);
    EXPECT_EQ(TIniFile(Write("[QtdeTelefones]\r\n")).ReadInteger("QtdeTelefones", "NumeroTelefones", 5), 5);
}

TEST_F(IniFileTest, EveryReadSeesTheFileAsItIsNow) {
    // One object serves all the reads below. It must go back to the file each time, so a value, or
    // even the file's absence, is not remembered from an earlier call.
    const TIniFile ini(Write("[PDF_Servicos]\r\nGerarPDF=N\r\n"));
    EXPECT_EQ(ini.ReadString("PDF_Servicos", "GerarPDF", ""), "N");
    Write("[PDF_Servicos]\r\nGerarPDF=S\r\nCaminho=C:\\Tavelo\\Orc.pdf\r\n");
    EXPECT_EQ(ini.ReadString("PDF_Servicos", "GerarPDF", ""), "S");
    EXPECT_EQ(ini.ReadString("PDF_Servicos", "Caminho", ""), "C:\\Tavelo\\Orc.pdf");
    // Once the file is gone the same object gives the default and raises nothing.
    fs::remove(ini.FileName());
    EXPECT_EQ(ini.ReadString("PDF_Servicos", "GerarPDF", ""), "");
}

TEST_F(IniFileTest, CreatingAndReleasingTouchNothing) {
    const std::string path = Missing();
    { const TIniFile ini(path); }
    // The object is created and destroyed without a read; neither step may create the file.
    EXPECT_FALSE(fs::exists(path));

    const std::string bytes = "[Registro]\r\nNumeroOrc=1\r\n";
    const std::string existing = Write(bytes);
    const auto written = fs::last_write_time(existing);
    {
        const TIniFile ini(existing);
        EXPECT_EQ(ini.ReadString("Registro", "NumeroOrc", ""), "1");
    }
    // The time shows that the file was not rewritten, and the size that its content did not grow
    // or shrink.
    EXPECT_EQ(fs::last_write_time(existing), written);
    EXPECT_EQ(fs::file_size(existing), bytes.size());
}

TEST_F(IniFileTest, UnreadablePathsGiveTheDefault) {
    // A folder, a file in a folder that does not exist, an empty name, and an existing file's path
    // followed by a NUL and an x. Passed on as a C string, the last would end at the NUL and open
    // the real file, where K is 1 and not the default.
    std::vector<std::string> paths = {dir_.string(), (dir_ / "none" / "Relatorio.ini").string(), "",
                                      Write("[S]\r\nK=1\r\n") + "\0x"s};
#ifndef _WIN32
    const std::string fifo = (dir_ / "fifo.ini").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    paths.push_back(fifo);  // would block an open without a writer
    const std::string locked = Write("[S]\r\nK=1\r\n", "locked.ini");
    // Without any permission the file exists but cannot be opened, which must look the same to the
    // caller as no file.
    fs::permissions(locked, fs::perms::none);
    if (::geteuid() != 0) paths.push_back(locked);  // root reads it all the same
#endif
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const TIniFile ini(path);
        EXPECT_EQ(ini.ReadString("S", "K", kDefault), kDefault);
        EXPECT_EQ(ini.ReadInteger("S", "K", 9), 9);
    }
}

// The tool, run as a user runs it: its exact output bytes and exit code.
struct ToolRun {
    std::string out;
    int exitCode;
};

#ifdef _WIN32
// cmd.exe takes the line; the outer quotes keep it from stripping those of the program's path.
ToolRun RunTool(const std::vector<std::string>& args) {
    // Adjacent literals are joined by the compiler, so the tool's path from the macro ends up
    // between quotes within the command line.
    std::string command = "\"\"" TAVELO_HANDOFF_TOOL "\" ini";
    for (const std::string& arg : args) command += " \"" + arg + "\"";
    command += " 2>NUL\"";
    FILE* pipe = ::_popen(command.c_str(), "rb");
    if (pipe == nullptr) return {"", -1};
    ToolRun run{"", -1};
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    run.exitCode = ::_pclose(pipe);
    // The console's line ends.
    for (std::size_t at; (at = run.out.find("\r\n")) != std::string::npos;) run.out.erase(at, 1);
    return run;
}
#else
// Builds a shell command, reads the tool's standard output to its end and returns it with the exit
// code. Code -1 means that the tool could not be started or did not end normally; no case expects
// it.
ToolRun RunTool(const std::vector<std::string>& args) {
    std::string command = "'" TAVELO_HANDOFF_TOOL "' ini";
    for (const std::string& arg : args) {
        command += " '";
        // Within single quotes the shell takes every character as it is except the single quote.
        // That one closes the quoted part, is added escaped, and opens a new part: it's becomes
        // 'it'\''s'.
        for (char c : arg) command += c == '\'' ? "'\\''"s : std::string(1, c);
        command += "'";
    }
    // Messages on standard error are dropped, so the cases compare standard output alone.
    command += " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {"", -1};
    ToolRun run{"", -1};
    char buffer[4096];
    // Appending by length keeps bytes above 127 and any NUL as the tool wrote them.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    // The pipe is closed after the output has been read to its end; closing it earlier could break
    // off a tool that is still writing.
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
#endif

TEST_F(IniFileTest, ToolPrintsWhatTheReaderReads) {
    const std::string path = Write(
        "[Destinatario]\r\nNome = \"Jo\xE3o Concei\xE7\xE3o\" \r\n"
        "[QtdeTelefones]\r\nNumeroTelefones=$10\r\n");
    struct Case {
        std::vector<std::string> args;
        std::string out;
        int exitCode;
    };
    // A key or file that is not there is no failure: the tool prints the default, an empty line or
    // 0 with --int, and exits with 0. The wrong number of arguments gives exit code 2 and no
    // output. The --hex row has three arguments, as a plain call does, so it shows that an unknown
    // option is refused and not taken for a file name. The stored $10 is hex and prints as 16.
    const std::vector<Case> cases = {
        {{path, "destinatario", "NOME"}, "Jo\xE3o Concei\xE7\xE3o\n", 0},
        {{path, "Destinatario", "Cep"}, "\n", 0},
        {{Missing(), "Destinatario", "Nome"}, "\n", 0},
        {{"--int", path, "QtdeTelefones", "NumeroTelefones"}, "16\n", 0},
        {{"--int", path, "Destinatario", "Nome"}, "0\n", 0},
        {{}, "", 2},
        {{path, "Destinatario"}, "", 2},
        {{"--int", path, "QtdeTelefones"}, "", 2},
        {{path, "Destinatario", "Nome", "extra"}, "", 2},
        {{"--hex", path, "QtdeTelefones"}, "", 2},
    };
    for (const Case& c : cases) {
        // Prints the argument list with a failure, since the rows have no label of their own.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.exitCode, c.exitCode);
    }
}

}  // namespace
