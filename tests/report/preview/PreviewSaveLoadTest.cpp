// "Save report" and "Load report" in the preview window, through their file dialogs.
#include "PreviewFixture.h"
#include "QrpFile.h"
#include "QtText.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

namespace tavelo::report {
namespace {

using C = TQRPreview::Command;
using P = TQRPreview::Panel;

class PreviewSaveLoad : public testing::PreviewFixture {
protected:
    // Qt's own file dialog, which a test can answer; on Windows the program shows the system's.
    PreviewSaveLoad() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    // The attribute belongs to the whole application, so it is put back for the tests that follow.
    ~PreviewSaveLoad() override { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false); }
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // Answers the next file dialog with a name; returns what the dialog offered.
    std::shared_ptr<QStringList> ChooseFile(const QString& path) {
        auto filters = std::make_shared<QStringList>();
        testing::WhenModal<QFileDialog>([filters, path](QFileDialog& dialog) {
            *filters = dialog.nameFilters();
            // selectFile leaves the name box alone while it has the focus, which it gets once the
            // dialog is active: take the focus away so that the name lands in any case.
            if (QWidget* focused = dialog.focusWidget()) focused->clearFocus();
            dialog.selectFile(path);
            static_cast<QDialog&>(dialog).accept();  // runs the dialog's own checks
        });
        return filters;
    }

    // shown stays false if no box came up; tests assert it before they look at the other fields.
    struct Box {
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool shown = false;
    };
    std::shared_ptr<Box> ExpectBox() {
        auto box = std::make_shared<Box>();
        testing::WhenModal<QMessageBox>([box](QMessageBox& b) {
            *box = {b.windowTitle(), b.text(), b.icon(), true};
            b.accept();
        });
        return box;
    }

    QTemporaryDir dir_;
};

TEST_F(PreviewSaveLoad, LoadShowsThePagesAsTheyWereSaved) {
    OpenFinished(3);
    // A copy, because the next OpenFinished() replaces the window that owns these pages.
    const std::vector<Page> saved = window_->Pages();
    // The name has no suffix, yet quote.qrp is expected below: saving adds it.
    const auto offered = ChooseFile(Path("quote"));
    window_->Action(C::SaveReport)->trigger();
    EXPECT_EQ(*offered, (QStringList{"Prepared report (*.qrp)", "All files (*)"}));
    ASSERT_TRUE(QFileInfo::exists(Path("quote.qrp")));

    // One page, so that three pages afterwards can have come only from the file.
    OpenFinished(1);
    window_->ShowPage(1);
    ChooseFile(Path("quote.qrp"));
    window_->Action(C::LoadReport)->trigger();
    EXPECT_TRUE(window_->ShowsLoadedPages());
    EXPECT_EQ(window_->Pages(), saved);
    EXPECT_EQ(window_->StatusText(P::Page), "Page 1 of 3");
    EXPECT_EQ(window_->StatusText(P::Progress), "100%");
    // Compares addresses: the view must point into the window's new list, not at a page of the
    // replaced one.
    EXPECT_EQ(window_->View()->CurrentPage(), &window_->Pages()[0]);
    window_->Action(C::LastPage)->trigger();
    EXPECT_EQ(window_->StatusText(P::Page), "Page 3 of 3");

    // The loaded pages save again unchanged.
    ChooseFile(Path("again.qrp"));
    window_->Action(C::SaveReport)->trigger();
    EXPECT_EQ(LoadQrpFile(Path("again.qrp")), saved);
}

// Qt's dialog remembers its folders in the user's Qt settings; the program keeps no state, so the
// settings file stays as it was (on Windows the registry: FileDialogRegistryTest).
TEST_F(PreviewSaveLoad, TheDialogsLeaveTheUserSettingsAsTheyWere) {
    const QString settings =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/QtProject.conf";
    // nullopt stands for a file that cannot be opened, such as a missing one, so a settings file
    // newly created by the dialogs counts as a change too, even an empty one.
    const auto contents = [&] {
        QFile file(settings);
        return file.open(QIODevice::ReadOnly) ? std::optional<QByteArray>(file.readAll()) : std::nullopt;
    };
    const std::optional<QByteArray> before = contents();
    OpenFinished(2);
    ChooseFile(Path("kept.qrp"));
    window_->Action(C::SaveReport)->trigger();
    ASSERT_TRUE(QFileInfo::exists(Path("kept.qrp")));
    ChooseFile(Path("kept.qrp"));
    window_->Action(C::LoadReport)->trigger();
    EXPECT_TRUE(window_->ShowsLoadedPages());
    EXPECT_EQ(contents(), before) << settings.toStdString();
}

TEST_F(PreviewSaveLoad, ABrokenFileIsRefusedAndThePagesStay) {
    OpenFinished(2);
    const std::vector<Page> before = window_->Pages();
    std::string bytes = EncodeQrp({testing::MakeFakePage(9)});
    // XOR with a non-zero value changes the byte whatever it was, and the length stays the same:
    // the file is damaged but not cut short.
    bytes[bytes.size() / 2] ^= 0x55;
    QFile file(Path("broken.qrp"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    file.close();

    ChooseFile(Path("broken.qrp"));
    const auto box = ExpectBox();
    window_->Action(C::LoadReport)->trigger();
    ASSERT_TRUE(box->shown);
    EXPECT_EQ(box->caption, ToQString(Application->Title()));
    EXPECT_EQ(box->text, "Cannot load the report file \"" + QFileInfo(Path("broken.qrp")).absoluteFilePath() +
                             "\": the file is damaged.");
    EXPECT_EQ(box->icon, QMessageBox::Critical);
    // A refused load must leave both the pages and the loaded mark untouched.
    EXPECT_EQ(window_->Pages(), before);
    EXPECT_FALSE(window_->ShowsLoadedPages());
    EXPECT_EQ(window_->StatusText(P::Page), "Page 1 of 2");
    EXPECT_TRUE(window_->isVisible());
}

TEST_F(PreviewSaveLoad, AMissingFileIsNamedSo) {
    OpenFinished(2);
    const std::vector<Page> before = window_->Pages();
    ChooseFile(Path("nothing-here.qrp"));
    const auto box = ExpectBox();
    window_->Action(C::LoadReport)->trigger();
    ASSERT_TRUE(box->shown);
    EXPECT_EQ(box->text, "File does not exist");
    EXPECT_EQ(box->caption, ToQString(Application->Title()));
    EXPECT_EQ(window_->Pages(), before);
}

TEST_F(PreviewSaveLoad, ASaveThatFailsIsReported) {
    OpenFinished(1);
    QFile blocker(Path("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The folder of the chosen name is a file: the report cannot be made there.
    const auto box = ExpectBox();
    ChooseFile(Path("file/report.qrp"));
    window_->Action(C::SaveReport)->trigger();
    ASSERT_TRUE(box->shown);
    EXPECT_TRUE(
        box->text.startsWith("Cannot create file \"" + QDir::toNativeSeparators(Path("file/report.qrp")) + "\". "))
        << box->text.toStdString();
    EXPECT_TRUE(window_->isVisible());
}

TEST_F(PreviewSaveLoad, FileCommandsWaitForTheEndOfTheGeneration) {
    Open(50, std::chrono::milliseconds(2));
    // Both start true, so the test fails if the page callback does not run.
    bool saveOn = true, loadOn = true;
    // Set after Open(), since the pages are made while the event loop runs in qWaitFor below. The
    // flags are captured by reference, so the generation has to end before they go out of scope.
    report_->onPage = [&](int page) {
        if (page != 2) return;
        saveOn = window_->Action(C::SaveReport)->isEnabled();
        loadOn = window_->Action(C::LoadReport)->isEnabled();
        // Called directly, since trigger() on a disabled action does nothing and would not reach
        // the window's own check.
        window_->SaveReport();  // refused while busy: no dialog
    };
    ASSERT_TRUE(QTest::qWaitFor([this] { return !job_->Generating(); }));
    EXPECT_FALSE(saveOn);
    EXPECT_FALSE(loadOn);
}

}  // namespace
}  // namespace tavelo::report
