#include "FileDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#ifdef _WIN32
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformdialoghelper.h>
#include <QtGui/qpa/qplatformtheme.h>
#include <QUrl>
#include <QWindow>

#include <memory>
#endif

namespace tavelo::report {
namespace {

#ifdef _WIN32
// The platform's own dialog, driven as QFileDialog drives it but without its settings; nothing
// when the platform has none (or the application asks for Qt's dialogs).
std::optional<std::optional<QString>> AskNative(QWidget* parent, const FileDialogRequest& request) {
    if (QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs)) return std::nullopt;
    QPlatformTheme* theme = QGuiApplicationPrivate::platformTheme();
    if (!theme || !theme->usePlatformNativeDialog(QPlatformTheme::FileDialog)) return std::nullopt;
    std::unique_ptr<QPlatformFileDialogHelper> helper(
        static_cast<QPlatformFileDialogHelper*>(theme->createPlatformDialogHelper(QPlatformTheme::FileDialog)));
    if (!helper) return std::nullopt;

    QSharedPointer<QFileDialogOptions> options = QFileDialogOptions::create();
    options->setWindowTitle(request.title);
    options->setAcceptMode(request.save ? QFileDialogOptions::AcceptSave : QFileDialogOptions::AcceptOpen);
    options->setFileMode(QFileDialogOptions::AnyFile);
    options->setNameFilters(request.nameFilters);
    options->setDefaultSuffix(request.defaultSuffix);
    if (!request.nameFilters.isEmpty()) options->setInitiallySelectedNameFilter(request.nameFilters.constFirst());
    helper->setOptions(options);
    // Where Qt's dialog opens without its memory: the current folder.
    helper->setDirectory(QUrl::fromLocalFile(QDir::currentPath()));
    if (!request.nameFilters.isEmpty()) helper->selectNameFilter(request.nameFilters.constFirst());

    std::optional<QString> chosen;
    QObject::connect(helper.get(), &QPlatformDialogHelper::accept, [&] {
        const QList<QUrl> files = helper->selectedFiles();
        if (!files.isEmpty() && !files.constFirst().toLocalFile().isEmpty()) chosen = files.constFirst().toLocalFile();
    });
    QWindow* owner = parent ? parent->window()->windowHandle() : nullptr;
    if (!helper->show(Qt::Dialog, Qt::ApplicationModal, owner)) return std::nullopt;
    helper->exec();
    helper->hide();
    return chosen;
}
#endif

// Qt's own dialog reads its memory from the user's Qt settings when it opens and writes it there
// when it goes; a scratch folder holds those settings meanwhile. (Windows keeps them in the
// registry, which no path moves: there this dialog serves only where the system's is refused.)
class ScratchDialogSettings {
public:
    ScratchDialogSettings() {
        if (scratch_.isValid()) QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch_.path());
    }
    ~ScratchDialogSettings() {
        if (scratch_.isValid())
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                               QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    ScratchDialogSettings(const ScratchDialogSettings&) = delete;
    ScratchDialogSettings& operator=(const ScratchDialogSettings&) = delete;

private:
    QTemporaryDir scratch_;
};

std::optional<QString> AskQt(QWidget* parent, const FileDialogRequest& request) {
    ScratchDialogSettings settings;
    QFileDialog dialog(parent, request.title);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!request.save) dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(request.nameFilters);
    if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

}  // namespace

std::optional<QString> AskFileName(QWidget* parent, const FileDialogRequest& request) {
#ifdef _WIN32
    if (auto native = AskNative(parent, request)) return *native;
#endif
    return AskQt(parent, request);
}

}  // namespace tavelo::report
