// The quote job on the real main form: what it writes into the report from the hand-off folder,
// and how it fails. The preview is closed by a timer as soon as its pages are finished.
#include "AdtError.h"
#include "AdtWriter.h"
#include "Application.h"
#include "Exceptions.h"
#include "LittleEndian.h"
#include "Orcamento.h"
#include "QRPreview.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

// The folder comes from the build and is shared by every test here. The fixture deletes it whole,
// so it must hold nothing else, and two of these tests must not run at the same time on it.
const fs::path kHandoff = TAVELO_TEST_HANDOFF;

// Binary mode keeps the \r\n pairs and the Windows-1252 bytes as given. The temporary stream
// closes at the end of the statement, so the file is complete before the job reads it.
void WriteIni(const std::string& bytes) { std::ofstream(kHandoff / "Relatorio.ini", std::ios::binary) << bytes; }

// std::nullopt leaves the table without records, while "" still adds one record whose memo is
// empty.
void WriteServices(const std::optional<std::string>& text, const std::string& field = "Servico") {
    tavelo::adt::TableWriter table;
    table.AddField(field, tavelo::adt::kMemo);
    if (text) table.AddRecord({*text});
    table.Write((kHandoff / "Servicos.tmp").string());
}

// Closes every preview window once its pages are finished, as the user would with Escape.
class PreviewCloser {
public:
    // Polls every 5 ms. The timer ticks only while events are processed, so a preview is closed
    // from inside whatever event loop is running while it is shown.
    PreviewCloser() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // Hidden windows are in this list too. Without the visibility test, a preview already
            // closed but not yet destroyed would be counted again at the next tick.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* preview = qobject_cast<tavelo::report::TQRPreview*>(w);
                    preview && preview->isVisible() && !preview->Busy()) {
                    ++closed;
                    preview->close();
                }
        });
        timer_.start(5);
    }
    int closed = 0;

private:
    // The connection ends with its sender, so the lambda that captured this cannot run after the
    // closer is gone.
    QTimer timer_;
};

// Gives each test an emptied hand-off folder, a new application and a new form, so that captions,
// the termination flag and the count of closed previews start afresh.
class QuoteJob : public ::testing::Test {
protected:
    // The application comes before the closer and the form, because Qt timers and widgets need one
    // to exist.
    QuoteJob() {
        fs::remove_all(kHandoff);
        fs::create_directories(kHandoff);
        app_ = std::make_unique<TApplication>(argc_, argv_);
        closer_ = std::make_unique<PreviewCloser>();
        form_ = std::make_unique<TOrcamentoForm1>();
    }
    // Takes things down in the reverse of the order they were made, with the application last.
    ~QuoteJob() override {
        form_.reset();
        closer_.reset();
        app_.reset();
    }
    // Counts over the whole test, not per Run.
    int PreviewsClosed() const { return closer_->closed; }

    TOrcamentoForm1& Form() { return *form_; }
    std::string Caption(TQRLabel* label) { return label->Caption(); }

    // Runs the job; returns whether it requested termination.
    bool Run() {
        // An exception from the job passes straight through Run, so the events below are then not
        // processed and no result is returned.
        Form().CarregaDadosParaQuickReport();
        // Handles what the job left in the event queue before the flag is read.
        QCoreApplication::processEvents();
        return app_->Terminated();
    }

private:
    // Qt keeps using argc and argv for as long as the application lives, so they are members,
    // declared ahead of app_ to be destroyed after it.
    int argc_ = 1;
    char name_[16] = "quote_job_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<TApplication> app_;
    std::unique_ptr<PreviewCloser> closer_;
    std::unique_ptr<TOrcamentoForm1> form_;
};

TEST_F(QuoteJob, NoSettingsFileGivesTheFixedTextsAlone) {
    WriteServices("Montagem.");
    EXPECT_TRUE(Run());
    EXPECT_EQ(PreviewsClosed(), 1);
    // The literal is split after \xC7 because a hex escape takes in every hex digit that follows,
    // and the A of AMENTO is one.
    EXPECT_EQ(Caption(Form().QRLabel7),
              "OR\xC7"
              "AMENTO N\xB0: ");
    EXPECT_EQ(Caption(Form().QRLabel9), "");
    EXPECT_EQ(Caption(Form().QRLabel10), "End.: , ");
    EXPECT_EQ(Caption(Form().QRLabel11), "Compl.: ");
    EXPECT_EQ(Caption(Form().QRLabel12), "Bairro:  - CEP: ");
    EXPECT_EQ(Caption(Form().QRLabel13), "Cidade: /");
    EXPECT_EQ(Caption(Form().QRLabel14), "");
    EXPECT_EQ(Form().QRRichText1->Lines.Text(), "Montagem.\r\n");
    EXPECT_FALSE(Form().Table1->Active()) << "the job closes the table";
}

TEST_F(QuoteJob, RecipientAndQuoteNumberAsTheFileHasThem) {
    WriteServices("");
    // The blanks around 2026/0147 are dropped from the value, but the two blanks inside the name
    // must survive.
    WriteIni(
        "[Registro]\r\nNumeroOrc= 2026/0147 \r\n[Destinatario]\r\nNome=Jo\xE3o  Silva\r\nEndereco=Rua A\r\nNumero=7\r\n"
        "Complemento=fundos\r\nBairro=Centro\r\nCep=80000-000\r\nCidade=Curitiba\r\nUF=PR\r\n");
    EXPECT_TRUE(Run());
    EXPECT_EQ(Caption(Form().QRLabel7),
              "OR\xC7"
              "AMENTO N\xB0: 2026/0147");
    EXPECT_EQ(Caption(Form().QRLabel9), "Jo\xE3o  Silva");
    EXPECT_EQ(Caption(Form().QRLabel10), "End.: Rua A, 7");
    EXPECT_EQ(Caption(Form().QRLabel11), "Compl.: fundos");
    EXPECT_EQ(Caption(Form().QRLabel12), "Bairro: Centro - CEP: 80000-000");
    EXPECT_EQ(Caption(Form().QRLabel13), "Cidade: Curitiba/PR");
    EXPECT_EQ(Form().QRRichText1->Lines.Text(), "\r\n") << "an empty table gives one empty line";
}

struct TelephoneCase {
    // Also becomes the end of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    const char* count;
    // Text put ahead of the entries, so that a section in it is met before [Destinatario=1].
    const char* extra;
    const char* caption;
    // Found by GoogleTest through the argument's type; failures then show the case's name instead
    // of its raw bytes.
    friend void PrintTo(const TelephoneCase& c, std::ostream* os) { *os << c.name; }
};

class Telephones : public QuoteJob, public ::testing::WithParamInterface<TelephoneCase> {};

TEST_P(Telephones, OneLinePerEntryEndedByACarriageReturn) {
    // All three entries are in the file in every case, so the number of lines printed depends on
    // the count and the label, not on missing data.
    WriteServices("x");
    const std::string entries =
        "[Destinatario=1]\r\nDDD=41\r\nFone=1111-1111\r\nEmail=um@x.br\r\n"
        "[Destinatario=2]\r\nDDD=42\r\nFone=2222-2222\r\nEmail=dois@x.br\r\n"
        "[Destinatario=3]\r\nDDD=43\r\nFone=3333-3333\r\nEmail=tres@x.br\r\n";
    WriteIni(std::string("[QtdeTelefones]\r\nNumeroTelefones=") + GetParam().count + "\r\n" + GetParam().extra +
             entries);
    EXPECT_TRUE(Run());
    EXPECT_EQ(Caption(Form().QRLabel14), GetParam().caption);
}

const char kTwoLines[] = "Fone: (41) 1111-1111 - E-mail: um@x.br\rFone: (42) 2222-2222 - E-mail: dois@x.br\r";
const char kOneLine[] = "Fone: (41) 1111-1111 - E-mail: um@x.br\r";

INSTANTIATE_TEST_SUITE_P(
    QuoteJob, Telephones,
    ::testing::Values(TelephoneCase{"Two", "2", "", kTwoLines}, TelephoneCase{"One", "1", "", kOneLine},
                      TelephoneCase{"Zero", "0", "", ""}, TelephoneCase{"Negative", "-1", "", ""},
                      TelephoneCase{"NotANumber", "abc", "", ""},
                      // Entries past what the label can ever print are not read: at most two lines fit.
                      TelephoneCase{"ThreeReadsTwo", "3", "", kTwoLines},
                      TelephoneCase{"IntMaxReadsTwo", "2147483647", "", kTwoLines},
                      // The first section of a name wins; [Destinatario1] is not entry 1.
                      TelephoneCase{"Destinatario1IsNotEntry1", "1", "[Destinatario1]\r\nDDD=99\r\n", kOneLine}),
    [](const ::testing::TestParamInfo<TelephoneCase>& c) { return std::string(c.param.name); });

TEST_F(QuoteJob, ALabelLowerThanOneLineStillTakesOneEntry) {
    // Its layout raises it to one line, which prints.
    TQRLabel& label = *Form().QRLabel14;
    // Only the height changes. The file asks for two entries and has a section for both, so a
    // second line in the caption would mean the height was ignored.
    label.SetBounds(label.Left(), label.Top(), label.Width(), 4);
    WriteServices("x");
    WriteIni(
        "[QtdeTelefones]\r\nNumeroTelefones=2\r\n[Destinatario=1]\r\nDDD=41\r\nFone=1111-1111\r\n"
        "Email=um@x.br\r\n[Destinatario=2]\r\nDDD=42\r\n");
    EXPECT_TRUE(Run());
    EXPECT_EQ(Caption(&label), kOneLine);
}

// The section lacks the equals sign, so its 41, 1 and a@b must not show. The line itself is still
// printed, with its fixed text and its \r.
TEST_F(QuoteJob, AnEntryWithoutItsSectionPrintsEmptyValues) {
    WriteServices("x");
    WriteIni("[QtdeTelefones]\r\nNumeroTelefones=1\r\n[Destinatario1]\r\nDDD=41\r\nFone=1\r\nEmail=a@b\r\n");
    EXPECT_TRUE(Run());
    EXPECT_EQ(Caption(Form().QRLabel14), "Fone: ()  - E-mail: \r");
}

TEST_F(QuoteJob, FailuresLeaveTheJobAndRequestNoTermination) {
    // No table is written here. The quote number is filled in before the table is opened, which is
    // why label 7 holds 55 after the failure.
    WriteIni("[Registro]\r\nNumeroOrc=55\r\n");
    try {
        Run();
        FAIL() << "a missing table must fail the job";
    } catch (const EADSDatabaseError& e) {
        // rfind with position 0 can match only at the start, so this checks the prefix and leaves
        // the rest of the message open.
        EXPECT_EQ(e.Message().rfind("Table1: ", 0), 0u) << e.Message();
    }
    // Run threw before its own processEvents, so a termination request still in the queue would
    // otherwise go unseen.
    QCoreApplication::processEvents();
    EXPECT_FALSE(Application->Terminated());
    EXPECT_EQ(Caption(Form().QRLabel7),
              "OR\xC7"
              "AMENTO N\xB0: 55")
        << "what was filled stays";
    EXPECT_EQ(PreviewsClosed(), 0) << "no preview after a failure";
}

// The table opens, since only its field has another name, and the failure comes at the field
// lookup. Unlike after a finished job, the table is left open.
TEST_F(QuoteJob, NoServicoFieldFailsWithTheTableStillOpen) {
    WriteServices("x", "Descricao");
    try {
        Run();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Table1: Field 'Servico' not found");
    }
    EXPECT_TRUE(Form().Table1->Active());
}

TEST_F(QuoteJob, AServicesTextBeyondTheAreasLimitIsRefused) {
    // One character past the limit, the shortest text that must be refused.
    WriteServices(std::string(TQRRichText::TLines::MaxLength + 1, 'x'));
    try {
        Run();
        FAIL();
    } catch (const EOutOfResources& e) {
        EXPECT_EQ(e.Message(), "RichEdit line insertion error");
    }
    EXPECT_EQ(Form().QRRichText1->Lines.Text(), "") << "nothing is half taken";
}

// The value is read before the area's limit is applied: a memo pointer that claims more than the
// limit past the memo file's end is the memo's damage, not the area's refusal.
TEST_F(QuoteJob, ADamagedMemoPastTheAreasLimitIsTheMemosError) {
    tavelo::adt::TableWriter table;
    table.AddField("Servico", tavelo::adt::kMemo).AddRecord({std::string("Montagem.")});
    std::vector<std::uint8_t> bytes = table.TableBytes();
    const std::vector<std::uint8_t> memo = table.MemoBytes();
    // This offset, 609, fits the bytes of this one-field table; a change to the table's layout
    // must be followed here.
    constexpr std::size_t kLength = 400 + 200 + 5 + 4;  // the first record's memo length
    // Adding 20 × 1,048,576 to the size of the whole memo file makes the claim run past its end
    // wherever the text starts.
    const auto claimed = static_cast<std::uint32_t>(memo.size() + (20u << 20));
    // If the limit grew past the claim, both errors could no longer compete and the test would
    // prove nothing.
    ASSERT_GT(claimed, TQRRichText::TLines::MaxLength);
    tavelo::adt::PutU32(&bytes[kLength], claimed);
    const auto write = [](const fs::path& path, const std::vector<std::uint8_t>& b) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    };
    // Written by hand because the table's bytes were changed after the writer made them. The memo
    // file goes out unchanged beside it, under the same base name.
    write(kHandoff / "Servicos.tmp", bytes);
    write(kHandoff / "Servicos.adm", memo);
    try {
        Run();
        FAIL();
    } catch (const EADSDatabaseError& e) {
        EXPECT_EQ(e.ACEErrorCode, tavelo::adt::kMemoDamaged) << e.Message();
        EXPECT_EQ(e.Message().rfind("Error 7014: The memo file is damaged", 0), 0u) << e.Message();
    }
    EXPECT_EQ(Form().QRRichText1->Lines.Text(), "");
    EXPECT_EQ(PreviewsClosed(), 0);
}

TEST_F(QuoteJob, ThePdfCopyIsWrittenAfterThePreviewWhenAsked) {
    WriteServices("Montagem.");
    const fs::path pdf = kHandoff / "copia.pdf";
    // The quotes around S are not part of the value, so this asks for the copy as a plain S does.
    WriteIni("[PDF_Servicos]\r\nGerarPDF=\"S\"\r\nCaminho=" + pdf.string() + "\r\n");
    EXPECT_TRUE(Run());
    EXPECT_TRUE(fs::exists(pdf));

    // The first copy must go, or the check after the second run would find it.
    fs::remove(pdf);
    WriteIni("[PDF_Servicos]\r\nGerarPDF=s\r\nCaminho=" + pdf.string() + "\r\n");
    EXPECT_TRUE(Run());
    EXPECT_FALSE(fs::exists(pdf)) << "only a capital S asks for the copy";
}

TEST_F(QuoteJob, APdfPathInAMissingFolderFailsTheJob) {
    WriteServices("Montagem.");
    // The folder "no" is never created, so the file cannot be either.
    WriteIni("[PDF_Servicos]\r\nGerarPDF=S\r\nCaminho=" + (kHandoff / "no" / "q.pdf").string() + "\r\n");
    try {
        Run();
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message().rfind("Cannot create file \"" + (kHandoff / "no" / "q.pdf").string() + "\". ", 0), 0u)
            << e.Message();
    }
    // The preview was shown and closed before the copy was tried, so one is counted even though
    // the job failed.
    EXPECT_EQ(PreviewsClosed(), 1);
    EXPECT_FALSE(Application->Terminated());
}

// A Windows-1252 path from the settings file names the file as the user typed it.
TEST_F(QuoteJob, APdfPathInWindows1252IsTheNameOnDisk) {
    WriteServices("Montagem.");
    // \xE7 and \xE3 are ç and ã in Windows-1252. The file must be found under the Unicode name,
    // not under one made of these raw bytes.
    WriteIni("[PDF_Servicos]\r\nGerarPDF=S\r\nCaminho=" + kHandoff.string() +
             "/Or\xE7"
             "amento-Jo\xE3o.pdf\r\n");
    EXPECT_TRUE(Run());
    EXPECT_TRUE(fs::exists(kHandoff / u8"Orçamento-João.pdf"));
}

// A table cut short in its record fails the job with the table's damage error, instead of
// printing an empty services box.
TEST_F(QuoteJob, ADamagedTableFailsTheJobNamingTheFile) {
    WriteServices("Montagem.");
    const fs::path table = kHandoff / "Servicos.tmp";
    // Dropping the last byte cuts into the only record, hence "record 1 of its 1" in the message.
    fs::resize_file(table, fs::file_size(table) - 1);
    try {
        Run();
        FAIL() << "a damaged table must fail the job";
    } catch (const EADSDatabaseError& e) {
        EXPECT_EQ(e.Message(),
                  "Table1: Error 7011: The table is damaged: the file is cut short in record 1 of its 1. "
                  "Table name: " +
                      table.string());
    }
    EXPECT_EQ(PreviewsClosed(), 0);
}

}  // namespace
