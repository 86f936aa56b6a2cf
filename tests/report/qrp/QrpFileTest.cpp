/*
 * Checks that pages survive being encoded to bytes and decoded again, and that the decoder refuses
 * bytes that were cut, altered or filled with impossible values. Pages built in memory go through
 * EncodeQrp; a test then changes chosen bytes and lets DecodeQrp answer, with a throw or with a
 * message that MessageOf hands back as text. The last four bytes are a checksum over everything
 * before them, so a test aimed at a deeper check must pass its bytes through Resealed first. The
 * QrpFiles tests take pages through SaveQrpFile and LoadQrpFile in a temporary folder.
 */
#include "QrpFile.h"

#include "Exceptions.h"
#include "FakeReport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavelo::report {
namespace {

using testing::MakeFakePage;

// The four pages reach the edges of the format: negative and tiny numbers, a bar with and one
// without a stated anchor, an empty font name, an empty text, a block without lines and a page
// without ops.
std::vector<Page> EveryKindOfOp() {
    Page odd;
    odd.widthTenths = 2159;
    odd.heightTenths = 2794;
    odd.ops.push_back(FillRect{{-5.5, 0, 10.25, 1e-3}, 0xFFFFFF});
    odd.ops.push_back(FrameBar{{1, 2, 3, 4}, 0x123456});
    odd.ops.push_back(FrameBar{{5, 6, 7, 8}, 0x654321, FrameBar::Anchor::Far});
    odd.ops.push_back(HLine{-0.0, 2000, 341, 0});
    odd.ops.push_back(TextRun{10, 20, ReportFont{"Times New Roman", 16, true, true, 0x008000}, ""});
    // The length 5 must be given: built from the bare literal, the string would stop at the zero
    // byte and keep only three characters.
    odd.ops.push_back(TextRun{0, 0, ReportFont{"", 1, false, true, 0}, std::string("\xC7\xB0\xE7\x00\xFF", 5)});
    odd.ops.push_back(TextBlock{{100, 685, 1900, 1785.9}, ReportFont{}, {}});
    return {MakeFakePage(1), odd, Page{}, MakeFakePage(3, 2970, 2100)};
}

// The trailer made right again after bytes were changed on purpose.
std::string Resealed(std::string bytes) {
    // The trailer is left out of its own sum, then stored lowest byte first: 0x11223344 becomes 44
    // 33 22 11. Fewer than four bytes of input would make size() - 4 wrap around.
    const std::uint32_t crc = QrpChecksum(std::string_view(bytes).substr(0, bytes.size() - 4));
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    return bytes;
}

// Lets a test compare the reason for a refusal and not just the throw. Bytes that decode give
// "(accepted)", which equals none of the expected messages.
std::string MessageOf(const std::string& bytes) {
    try {
        DecodeQrp(bytes);
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(accepted)";
}

TEST(QrpFile, KeepsEveryPageAsItWas) {
    const auto pages = EveryKindOfOp();
    EXPECT_EQ(DecodeQrp(EncodeQrp(pages)), pages);
    // No pages at all is still a valid file, not a damaged one.
    EXPECT_EQ(DecodeQrp(EncodeQrp({})), std::vector<Page>{});
}

// A file written once stays readable: the format does not drift.
TEST(QrpFile, ReadsAStoredFile) {
    QFile file(TAVELO_SOURCE_DIR "/fuzz/corpus/qrp/quote.qrp");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The size is passed along because the data holds zero bytes, at which a plain C string would
    // end.
    const auto pages = DecodeQrp(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].ops.size(), 6u);
    EXPECT_EQ(pages[0].ops[1], PageOp(HLine{100, 2000, 307, kBlack}));
    // The text is split after \xC7 because a hex escape takes in every hex digit that follows, and
    // the A of the next word is one.
    EXPECT_EQ(pages[0].ops[2], PageOp(TextRun{1300, 330, ReportFont{"Arial", 10, true},
                                              "OR\xC7"
                                              "AMENTO N\xB0: 1234"}));
    const auto& block = std::get<TextBlock>(pages[0].ops[5]);
    EXPECT_EQ(block.font, (ReportFont{"Courier New", 10}));
    ASSERT_EQ(block.lines.size(), 3u);
    EXPECT_EQ(block.lines[1].text, "Janela \xE7");
    // Encoding must give back the stored bytes exactly, so a change in the writer shows even if
    // the reader still understands both forms.
    EXPECT_EQ(EncodeQrp(pages), bytes.toStdString());
}

TEST(QrpFile, EncodingIsDeterministic) { EXPECT_EQ(EncodeQrp(EveryKindOfOp()), EncodeQrp(EveryKindOfOp())); }

TEST(QrpFile, RefusesEveryTruncation) {
    const std::string bytes = EncodeQrp({MakeFakePage(1), MakeFakePage(2)});
    // The full length is left out, being the only one that should decode. With two pages, some
    // cuts fall after a complete first page.
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_THROW(DecodeQrp(std::string_view(bytes).substr(0, n)), Exception) << "length " << n;
}

TEST(QrpFile, RefusesEveryChangedByte) {
    const std::string bytes = EncodeQrp({MakeFakePage(7)});
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::string damaged = bytes;
        // Flipping one bit guarantees that the byte differs, whatever it was. The trailer is not
        // resealed, and its own four bytes take their turn too.
        damaged[i] = static_cast<char>(damaged[i] ^ 0x10);
        EXPECT_THROW(DecodeQrp(damaged), Exception) << "byte " << i;
    }
}

TEST(QrpFile, RefusesTrailingBytes) {
    std::string bytes = EncodeQrp({MakeFakePage(1)});
    // The extra byte goes in before the trailer and the sum is renewed, so the refusal has to come
    // from data left over after the last page.
    bytes.insert(bytes.size() - 4, "x");
    EXPECT_EQ(MessageOf(Resealed(bytes)), "the file is damaged");
}

TEST(QrpFile, NamesWhatIsWrong) {
    const std::string good = EncodeQrp({MakeFakePage(1)});
    std::string otherMagic = good;
    otherMagic[0] = 'X';
    std::string newer = good;
    // Not resealed on purpose: the version has to be judged before the checksum, or a newer file
    // would be reported as damaged.
    newer[8] = 2;
    std::string flags = good;
    // This one is resealed below; otherwise the checksum alone would already give the same
    // message.
    flags[10] = 1;
    struct Case {
        std::string bytes;
        std::string message;
    } cases[] = {
        {"", "it is not a prepared report file"},
        {"%PDF-1.3\n", "it is not a prepared report file"},
        {otherMagic, "it is not a prepared report file"},
        {newer, "it was written in format version 2, which this program does not read"},
        {Resealed(flags), "the file is damaged"},
        {good.substr(0, good.size() - 1), "the file is damaged"},
    };
    for (const Case& c : cases) EXPECT_EQ(MessageOf(c.bytes), c.message);
}

// Counts that claim more than the file holds are refused before anything is allocated.
TEST(QrpFile, RefusesLyingCounts) {
    const std::string good = EncodeQrp({MakeFakePage(1)});
    // The page count follows 12 header bytes. Its own 4 bytes and the 16 of the page's width and
    // height come before the op count, which puts that at 32.
    const std::size_t pageCount = 12, opCount = 12 + 4 + 16;
    // The first op of the fake page is a fill; its colour ends 1 + 32 + 4 bytes into it.
    for (const std::size_t at : {pageCount, opCount}) {
        std::string lying = good;
        // All four bytes set make the count 4294967295, far more than the bytes that follow could
        // hold.
        for (int i = 0; i < 4; ++i) lying[at + i] = '\xFF';
        EXPECT_EQ(MessageOf(Resealed(lying)), "the file is damaged") << "count at " << at;
    }
    // A string length past the end: the family of the text run's font.
    std::string longName = EncodeQrp({Page{2100, 2970, {TextRun{1, 2, ReportFont{"Arial"}, "x"}}}});
    // From the op count at 32: 4 bytes of count, 1 of op kind and 16 of position lead to the
    // length of the family name at 53.
    const std::size_t family = opCount + 4 + 1 + 16;
    // Proves the offset before anything is overwritten, so a changed layout stops the test here
    // instead of damaging some other field.
    ASSERT_EQ(longName.substr(family + 4, 5), "Arial");
    // The length is stored lowest byte first, so this sets its highest byte and turns 5 into
    // 0x7F000005.
    longName[family + 3] = 0x7F;
    EXPECT_EQ(MessageOf(Resealed(longName)), "the file is damaged");
}

TEST(QrpFile, RefusesValuesNoPageHas) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto text = [](ReportFont font) { return Page{2100, 2970, {TextRun{1, 2, font, "x"}}}; };
    const Page cases[] = {
        Page{0, 2970, {}},
        Page{2100, -1, {}},
        Page{2100, 1e9, {}},
        Page{nan, 2970, {}},
        Page{2100, 2970, {FillRect{{nan, 0, 1, 1}, 0}}},
        Page{2100, 2970, {HLine{0, inf, 1, 0}}},
        Page{2100, 2970, {FrameBar{{0, 0, 1, 1e8}, 0}}},
        Page{2100, 2970, {FillRect{{0, 0, 1, 1}, 0x1000000}}},
        text(ReportFont{"Arial", 0}),
        text(ReportFont{"Arial", 100000}),
        text(ReportFont{"Arial", 10, false, false, 0xFF000000}),
    };
    // The encoder writes these values without objecting and under a correct checksum, so it is the
    // decoder's range checks that refuse them.
    for (const Page& page : cases) EXPECT_EQ(MessageOf(EncodeQrp({page})), "the file is damaged");

    // An unknown op kind, and style bits no font has.
    std::string kind = EncodeQrp({text(ReportFont{"Arial"})});
    // The first op starts with its kind, after 12 header bytes, 4 of page count, 16 of page size
    // and 4 of op count: byte 36.
    const std::size_t op = 12 + 4 + 20;
    kind[op] = 9;
    EXPECT_EQ(MessageOf(Resealed(kind)), "the file is damaged");
    std::string style = EncodeQrp({text(ReportFont{"Arial"})});
    // Past the kind (1), the position (16), the name's length (4), "Arial" (5) and the size (4)
    // lies the style byte, at 66. Another font name would move it.
    style[op + 1 + 16 + 4 + 5 + 4] = 4;
    EXPECT_EQ(MessageOf(Resealed(style)), "the file is damaged");
}

// Each test gets its own fixture object and so its own empty folder, which is deleted with it.
class QrpFiles : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }
};

TEST_F(QrpFiles, SaveThenLoad) {
    const auto pages = EveryKindOfOp();
    SaveQrpFile(Path("report.qrp"), pages);
    EXPECT_EQ(LoadQrpFile(Path("report.qrp")), pages);
    // The temporary file is gone once the save is complete.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"report.qrp"});
}

TEST_F(QrpFiles, SaveReplacesAnExistingFile) {
    SaveQrpFile(Path("report.qrp"), {MakeFakePage(1), MakeFakePage(2)});
    SaveQrpFile(Path("report.qrp"), {MakeFakePage(9)});
    // Exactly one page must come back; anything kept from the two earlier pages would fail the
    // comparison.
    EXPECT_EQ(LoadQrpFile(Path("report.qrp")), std::vector<Page>{MakeFakePage(9)});
}

TEST_F(QrpFiles, SaveIntoAMissingFolderFails) {
    try {
        SaveQrpFile(Path("no/such/folder/report.qrp"), {MakeFakePage(1)});
        FAIL() << "saved";
    } catch (const EFCreateError& e) {
        // rfind with position 0 tests for a prefix. The system's reason after it varies by
        // platform and is not compared.
        EXPECT_EQ(
            e.Message().rfind("Cannot create file \"" +
                                  QDir::toNativeSeparators(Path("no/such/folder/report.qrp")).toStdString() + "\". ",
                              0),
            0u)
            << e.Message();
    }
}

#ifndef _WIN32
// Saved as the PDF is written: a pipe without a reader is an error at once (and is not read
// either), a file with a second name changes under both, a name outside Windows-1252 is kept.
TEST_F(QrpFiles, SaveGoesThroughTheOutputFile) {
    // Opening a pipe for writing normally waits for a reader. Only a non-blocking open fails at
    // once, with the "No such device or address" expected below.
    ASSERT_EQ(::mkfifo(Path("pipe.qrp").toLocal8Bit().constData(), 0666), 0);
    try {
        SaveQrpFile(Path("pipe.qrp"), {MakeFakePage(1)});
        FAIL() << "saved into a pipe without a reader";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(),
                  "Cannot create file \"" + Path("pipe.qrp").toStdString() + "\". No such device or address");
    }

    SaveQrpFile(Path("report.qrp"), {MakeFakePage(1)});
    // A hard link tells writing in place from replacing: had the save renamed a new file over
    // report.qrp, other.qrp would still hold page 1.
    ASSERT_EQ(::link(Path("report.qrp").toLocal8Bit().constData(), Path("other.qrp").toLocal8Bit().constData()), 0);
    SaveQrpFile(Path("report.qrp"), {MakeFakePage(7)});
    EXPECT_EQ(LoadQrpFile(Path("other.qrp")), std::vector<Page>{MakeFakePage(7)});

    try {
        LoadQrpFile(Path("pipe.qrp"));
        FAIL() << "loaded from a pipe";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + Path("pipe.qrp").toStdString() + "\". Not a regular file");
    }

    const QString name = Path(QString::fromUtf8("\u5831\u544a.qrp"));
    SaveQrpFile(name, {MakeFakePage(3)});
    EXPECT_TRUE(QFile::exists(name));
}
#endif

TEST_F(QrpFiles, LoadNamesTheProblem) {
    QFile junk(Path("junk.qrp"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a report");
    junk.close();
    QFile huge(Path("huge.qrp"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that must be refused.
    ASSERT_TRUE(huge.resize(static_cast<qint64>(kQrpMaxFileBytes) + 1));  // sparse
    huge.close();
    QDir(dir_.path()).mkdir("folder.qrp");

    // Both returns must have the same type for the lambda to compile, hence the explicit
    // std::string.
    const auto message = [](const QString& path) {
        try {
            LoadQrpFile(path);
        } catch (const Exception& e) {
            return e.Message();
        }
        return std::string("(loaded)");
    };
    // The load messages carry the absolute path, so the expected text is built from that.
    const std::string junkName = QFileInfo(Path("junk.qrp")).absoluteFilePath().toStdString();
    const std::string hugeName = QFileInfo(Path("huge.qrp")).absoluteFilePath().toStdString();
    EXPECT_EQ(message(Path("missing.qrp")), "File does not exist");
    EXPECT_EQ(message(Path("junk.qrp")),
              "Cannot load the report file \"" + junkName + "\": it is not a prepared report file");
    EXPECT_EQ(message(Path("huge.qrp")), "Cannot load the report file \"" + hugeName + "\": it is too large");
    EXPECT_EQ(message(Path("folder.qrp")).rfind("Cannot open file \"", 0), 0u) << message(Path("folder.qrp"));
}

}  // namespace
}  // namespace tavelo::report
