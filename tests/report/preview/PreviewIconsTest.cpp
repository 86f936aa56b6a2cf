// The tool bar's own icons: one for each command, drawn at the size and pixel ratio asked for,
// pale when the command is off, and never taken from the desktop's icon theme.
#include "PreviewFixture.h"
#include "PreviewIcons.h"
#include "QRPreview.h"
#include "ScratchDir.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace tavelo::report {
namespace {

using C = TQRPreview::Command;

// The side is in logical pixels and the ratio multiplies it, so 24 at ratio 2.0 gives an image 48
// pixels wide. The fixed ARGB32 format lets the tests compare images and read alpha the same way
// for every icon.
QImage Draw(const QIcon& icon, int side, double ratio = 1.0, QIcon::Mode mode = QIcon::Normal) {
    return icon.pixmap(QSize(side, side), ratio, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Counts the pixels whose alpha is above 128 of 255, so the faint edges of antialiased strokes do
// not count as ink.
int Opaque(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 128;
    return n;
}

// Finds the strongest HSV saturation, from 0 for any gray to 255 for a pure colour. Fully
// transparent pixels are passed over, since their stored colour is not seen; an image without a
// visible pixel gives 0.
int MostSaturation(const QImage& image) {
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) most = std::max(most, QColor(image.pixel(x, y)).hsvSaturation());
    return most;
}

// The icons of the tool bar's commands; the keyboard-only commands have none.
std::vector<QIcon> ToolBarIcons() {
    std::vector<QIcon> icons;
    for (int i = 0; i < kPreviewCommandCount; ++i) {
        const auto command = static_cast<PreviewCommand>(i);
        const QIcon icon = MakePreviewIcon(command);
        // Checks both ways: these two commands must give a null icon and every other command a
        // real one. A failure here does not stop the loop, so null icons are still kept out of the
        // list below.
        EXPECT_EQ(icon.isNull(), command == C::ZoomIn || command == C::ZoomOut) << i;
        if (!icon.isNull()) icons.push_back(icon);
    }
    // The callers number their failures by position in this list, which is not the command's value
    // once a null icon has been left out before it.
    EXPECT_EQ(icons.size(), 15u);
    return icons;
}

TEST(PreviewIcons, EachIsDrawnAtTheDevicesPixels) {
    const std::vector<QIcon> icons = ToolBarIcons();
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const QIcon& icon = icons[i];
        for (const auto& [side, ratio] : {std::pair{16, 1.0}, {24, 1.0}, {24, 2.0}, {32, 1.5}}) {
            const QPixmap pixmap = icon.pixmap(QSize(side, side), ratio);
            EXPECT_EQ(pixmap.width(), qRound(side * ratio)) << i;
            EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), ratio) << i;
            // Some ink, and room to spare: a drawing, not a filled square.
            const int area = pixmap.width() * pixmap.height();
            const int ink = Opaque(pixmap.toImage().convertToFormat(QImage::Format_ARGB32));
            EXPECT_GT(ink, area / 20) << i << " at " << side << "x" << ratio;
            EXPECT_LT(ink, area * 9 / 10) << i << " at " << side << "x" << ratio;
        }
    }
}

TEST(PreviewIcons, NoTwoLookAlike) {
    std::vector<QImage> drawn;
    for (const QIcon& icon : ToolBarIcons()) drawn.push_back(Draw(icon, 24));
    for (std::size_t a = 0; a < drawn.size(); ++a)
        for (std::size_t b = a + 1; b < drawn.size(); ++b) EXPECT_NE(drawn[a], drawn[b]) << a << " and " << b;
}

TEST(PreviewIcons, OffCommandsArePaleGray) {
    const std::vector<QIcon> icons = ToolBarIcons();
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const QIcon& icon = icons[i];
        const QImage off = Draw(icon, 24, 1.0, QIcon::Disabled);
        EXPECT_NE(off, Draw(icon, 24)) << i;
        // Gray has no saturation; the small allowance out of 255 admits a slight tint.
        EXPECT_LT(MostSaturation(off), 20) << i;
        EXPECT_GT(Opaque(Draw(icon, 24)), 0) << i;
    }
}

// A desktop theme that has every icon the tool bar could ask for, all of them plain red.
class RedTheme : public testing::PreviewFixture {
protected:
    void SetUp() override {
        const QString root = QString::fromStdString(dir_ / "icons");
        // Makes the whole chain of folders, which has to exist before the index file can be opened
        // for writing in it.
        QDir().mkpath(root + "/red/24x24/actions");
        QFile index(root + "/red/index.theme");
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=red\nDirectories=24x24/actions\n\n[24x24/actions]\nSize=24\nType=Fixed\n");
        // Closing flushes the index to disk before the theme is switched on and Qt reads it.
        index.close();
        QImage red(24, 24, QImage::Format_RGB32);
        red.fill(Qt::red);
        for (const char* name : {"zoom-fit-best", "zoom-fit-width", "zoom-original", "go-first", "go-previous",
                                 "go-next", "go-last", "go-jump", "edit-copy", "document-properties", "document-print",
                                 "document-save", "document-open", "process-stop", "window-close"})
            ASSERT_TRUE(red.save(root + "/red/24x24/actions/" + name + ".png"));
        // The icon theme settings belong to the whole process, so they are kept here before being
        // replaced and put back in TearDown for the tests that follow.
        paths_ = QIcon::themeSearchPaths();
        theme_ = QIcon::themeName();
        // Replaces the list instead of adding to it, so that themes installed on the machine are
        // not searched.
        QIcon::setThemeSearchPaths({root});
        QIcon::setThemeName("red");
    }
    void TearDown() override {
        QIcon::setThemeSearchPaths(paths_);
        QIcon::setThemeName(theme_);
        PreviewFixture::TearDown();
    }

    tavelo::testing::ScratchDir dir_;
    QStringList paths_;
    QString theme_;
};

TEST_F(RedTheme, TheToolBarKeepsItsOwnIcons) {
    ASSERT_FALSE(QIcon::fromTheme("document-print").isNull());  // the theme is there to be found
    OpenFinished(1);
    for (const C command :
         {C::ZoomToFit, C::ZoomToWidth, C::Zoom100, C::FirstPage, C::PriorPage, C::NextPage, C::LastPage, C::SelectPage,
          C::Copy, C::PrinterSetup, C::Print, C::SaveReport, C::LoadReport, C::Cancel, C::Close}) {
        const QImage drawn = Draw(window_->Action(command)->icon(), 24);
        // The theme's pictures are red in every pixel, the centre included. A transparent centre
        // passes too, because the comparison includes alpha.
        EXPECT_NE(drawn.pixel(12, 12), QColor(Qt::red).rgb()) << static_cast<int>(command);
        // A theme picture is opaque all over, 576 pixels, and would exceed the limit of 518.
        EXPECT_LT(Opaque(drawn), 24 * 24 * 9 / 10) << static_cast<int>(command);
        // QAction derives the icon text from its text when none is set, so this fails only when
        // the command has no usable label at all.
        EXPECT_FALSE(window_->Action(command)->iconText().isEmpty()) << static_cast<int>(command);
    }
}

}  // namespace
}  // namespace tavelo::report
