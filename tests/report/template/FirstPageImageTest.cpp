// The filled first page as the screen shows it, against a stored picture. To store it anew after
// an intended change of the drawing, run with TAVELO_UPDATE_REFERENCES=1 and review the picture.
#include "ReportTemplateFixture.h"
#include "SampleQuote.h"

#include "AnsiText.h"
#include "PageRenderer.h"

#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>

namespace tavelo::report {
namespace {

const char* const kReference = TAVELO_FIXTURES_DIR "/report/first-page.png";

class FirstPageImageTest : public testing::ReportTemplateTest {
protected:
#ifdef _WIN32
    // The stored picture holds FreeType's glyphs; Windows rasterises its own, a few pixels apart
    // on every letter, so there the layout is checked by the tests of positions and widths.
    void SetUp() override { GTEST_SKIP() << "the stored picture is Linux's rasterisation"; }
#endif
    void Fill() {
        tavelo::testing::FillSampleRecipient(Report());
        Services().Lines.AddLine(
            Utf8ToAnsi("1 - Armário de cozinha em MDF branco, com 6 portas e 3 gavetas, puxadores em alumínio.\r\n"
                       "2 - Instalação e montagem no local.\r\n\r\n"
                       "Prazo de entrega: 30 dias. Validade do orçamento: 15 dias."));
    }

    static QImage Render(const Page& page) {
        QImage image(794, 1123, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        image.fill(Qt::white);
        QPainter painter(&image);
        RenderPage(painter, page, 96.0);
        return image;
    }
};

// Pixels whose channels differ by more than a small amount, marked red on a faded copy.
int CountDifferences(const QImage& actual, const QImage& expected, QImage& diff) {
    diff = actual.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
            const int d =
                std::max({std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)), std::abs(qBlue(a) - qBlue(e))});
            if (d > 48) {
                ++differing;
                diff.setPixel(x, y, qRgb(255, 0, 0));
            } else {
                const int g = 192 + qGray(a) / 4;
                diff.setPixel(x, y, qRgb(g, g, g));
            }
        }
    }
    return differing;
}

void ExpectLikeReference(const QImage& actual, const std::string& name) {
    const QImage expected = QImage(kReference).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << "no reference picture at " << kReference;
    ASSERT_EQ(actual.size(), expected.size());
    QImage diff;
    const int differing = CountDifferences(actual, expected, diff);
    // Glyph edges may shift a little with the font rasteriser's version; layout changes do not hide.
    const int allowed = actual.width() * actual.height() / 20000;
    if (differing > allowed) {
        const auto dir = std::filesystem::temp_directory_path();
        const std::string actualPath = (dir / (name + "-actual.png")).string();
        const std::string diffPath = (dir / (name + "-diff.png")).string();
        actual.save(QString::fromStdString(actualPath));
        diff.save(QString::fromStdString(diffPath));
        FAIL() << differing << " pixels differ from " << kReference << " (at most " << allowed
               << " may); the page as drawn is in " << actualPath << ", the differences in red in " << diffPath;
    }
}

TEST_F(FirstPageImageTest, MatchesTheStoredPicture) {
    Fill();
    const QImage actual = Render(Report().Generate(screen_)->NextPage());
    if (std::getenv("TAVELO_UPDATE_REFERENCES")) {
        ASSERT_TRUE(actual.save(kReference)) << kReference;
        GTEST_SKIP() << "stored " << kReference;
    }
    ExpectLikeReference(actual, "first-page");
}

// What the main form shows after a failed quote job: the report component paints the same page.
TEST_F(FirstPageImageTest, TheReportComponentPaintsThatPage) {
    Fill();
    ExpectLikeReference(Report().grab().toImage().convertToFormat(QImage::Format_RGB32), "report-component");
}

}  // namespace
}  // namespace tavelo::report
