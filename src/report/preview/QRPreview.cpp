#include "QRPreview.h"

#include "PageRenderer.h"
#include "PageView.h"
#include "PreviewIcons.h"
#include "PreviewJob.h"
#include "PrintReport.h"
#include "QrpFile.h"
#include "QtText.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace tavelo::report {
namespace {

const QString kQrpFilter = QStringLiteral("Prepared report (*.qrp)");
const QString kAllFilter = QStringLiteral("All files (*)");

bool NeedsFinishedPages(TQRPreview::Command c) {
    using C = TQRPreview::Command;
    switch (c) {
    case C::ZoomToFit:
    case C::ZoomToWidth:
    case C::Zoom100:
    case C::ZoomIn:
    case C::ZoomOut:
    case C::Copy:
    case C::Cancel:
    case C::Close: return false;
    default: return true;
    }
}

}  // namespace

TQRPreview::TQRPreview(ReportSource& report, Host& host, QWidget* parent)
    : QWidget(parent, Qt::Window),
      report_(report),
      host_(host),
      toolBar_(new QToolBar(this)),
      view_(new PageView(this)),
      progressPanel_(new QLabel(this)),
      pagePanel_(new QLabel(this)),
      titlePanel_(new QLabel(ToQString(report.ReportTitle()), this)) {
    setWindowTitle(QStringLiteral("Report Preview : ") + ToQString(report.ReportTitle()));
    actions_.resize(static_cast<std::size_t>(Command::ZoomOut) + 1);

    AddCommand(Command::ZoomToFit, tr("Zoom to fit"), MakePreviewIcon(PreviewIcon::ZoomToFit),
               [this] { view_->ZoomToFit(); });
    AddCommand(Command::ZoomToWidth, tr("Zoom to width"), MakePreviewIcon(PreviewIcon::ZoomToWidth),
               [this] { view_->ZoomToWidth(); });
    AddCommand(Command::Zoom100, tr("100 %"), MakePreviewIcon(PreviewIcon::Zoom100),
               [this] { view_->SetZoomPercent(100); });
    toolBar_->addSeparator();
    AddCommand(Command::FirstPage, tr("First page"), MakePreviewIcon(PreviewIcon::FirstPage), [this] { ShowPage(1); },
               {Qt::Key_Home, QKeySequence(Qt::CTRL | Qt::Key_Home)});
    AddCommand(Command::PriorPage, tr("Previous page"), MakePreviewIcon(PreviewIcon::PriorPage),
               [this] { ShowPage(PageNumber() - 1); }, {Qt::Key_PageUp});
    AddCommand(Command::NextPage, tr("Next page"), MakePreviewIcon(PreviewIcon::NextPage),
               [this] { ShowPage(PageNumber() + 1); }, {Qt::Key_PageDown});
    AddCommand(Command::LastPage, tr("Last page"), MakePreviewIcon(PreviewIcon::LastPage),
               [this] { ShowPage(PageCount()); }, {Qt::Key_End, QKeySequence(Qt::CTRL | Qt::Key_End)});
    AddCommand(Command::SelectPage, tr("Select a page"), MakePreviewIcon(PreviewIcon::SelectPage),
               [this] { SelectPage(); });
    toolBar_->addSeparator();
    AddCommand(Command::Copy, tr("Copy the page to the clipboard"), MakePreviewIcon(PreviewIcon::Copy),
               [this] { CopyPage(); }, {QKeySequence::Copy});
    toolBar_->addSeparator();
    AddCommand(Command::PrinterSetup, tr("Printer setup"), MakePreviewIcon(PreviewIcon::PrinterSetup),
               [this] { SetupPrinter(); });
    AddCommand(Command::Print, tr("Print"), MakePreviewIcon(PreviewIcon::Print), [this] { Print(); },
               {QKeySequence::Print});
    toolBar_->addSeparator();
    AddCommand(Command::SaveReport, tr("Save report"), MakePreviewIcon(PreviewIcon::SaveReport),
               [this] { SaveReport(); });
    AddCommand(Command::LoadReport, tr("Load report"), MakePreviewIcon(PreviewIcon::LoadReport),
               [this] { LoadReport(); });
    toolBar_->addSeparator();
    AddCommand(Command::Cancel, tr("Cancel"), MakePreviewIcon(PreviewIcon::Cancel), [this] { CancelGeneration(); });
    AddCommand(Command::Close, tr("Close"), MakePreviewIcon(PreviewIcon::Close), [this] { close(); }, {Qt::Key_Escape});
    // Keyboard only.
    AddCommand(
        Command::ZoomIn, tr("Zoom in"), {}, [this] { view_->ZoomIn(); },
        {Qt::Key_Plus, Qt::Key_Equal, QKeySequence::ZoomIn}, false);
    AddCommand(
        Command::ZoomOut, tr("Zoom out"), {}, [this] { view_->ZoomOut(); }, {Qt::Key_Minus, QKeySequence::ZoomOut},
        false);

    // Short names beside the icons: a command reads at a glance, also to someone new to them.
    const std::pair<Command, const char*> shortNames[] = {
        {Command::ZoomToFit, "Fit"},      {Command::ZoomToWidth, "Width"},  {Command::Zoom100, "100 %"},
        {Command::FirstPage, "First"},    {Command::PriorPage, "Previous"}, {Command::NextPage, "Next"},
        {Command::LastPage, "Last"},      {Command::SelectPage, "Go to"},   {Command::Copy, "Copy"},
        {Command::PrinterSetup, "Setup"}, {Command::Print, "Print"},        {Command::SaveReport, "Save"},
        {Command::LoadReport, "Load"},    {Command::Cancel, "Cancel"},      {Command::Close, "Close"}};
    for (const auto& [command, name] : shortNames) Action(command)->setIconText(tr(name));
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    auto* status = new QStatusBar(this);
    progressPanel_->setObjectName(QStringLiteral("progressPanel"));
    pagePanel_->setObjectName(QStringLiteral("pagePanel"));
    titlePanel_->setObjectName(QStringLiteral("titlePanel"));
    progressPanel_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("100 %")) + 16);
    pagePanel_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Page 999 of 999")) + 16);
    status->addWidget(progressPanel_);
    status->addWidget(pagePanel_);
    status->addWidget(titlePanel_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    layout->addWidget(view_, 1);
    layout->addWidget(status);
    view_->setFocus();

    connect(view_, &PageView::PagePainted, this, [this] {
        if (job_ && job_->Held()) job_->Resume();
    });
    ShowPages(pages_);
}

TQRPreview::~TQRPreview() = default;

void TQRPreview::AddCommand(Command command, const QString& text, const QIcon& icon, const std::function<void()>& run,
                            const QList<QKeySequence>& keys, bool onToolBar) {
    auto* action = new QAction(icon, text, this);
    addAction(action);
    if (onToolBar) toolBar_->addAction(action);
    action->setToolTip(text);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, run] { Run(run); });
    actions_[static_cast<std::size_t>(command)] = action;
}

QAction* TQRPreview::Action(Command command) const { return actions_.at(static_cast<std::size_t>(command)); }

void TQRPreview::Run(const std::function<void()>& command) {
    try {
        command();
    } catch (...) {
        host_.HandleException(std::current_exception());
    }
}

void TQRPreview::Attach(PreviewJob* job) {
    job_ = job;
    loaded_ = false;
    for (const auto signal : {&PreviewJob::Started, &PreviewJob::Finished})
        connect(job, signal, this, [this] {
            UpdateCommands();
            UpdateStatus();
        });
    ShowPages(job->Pages());
}

void TQRPreview::ShowPages(std::shared_ptr<PageStore> pages) {
    if (pages_) disconnect(pages_.get(), nullptr, this, nullptr);
    pages_ = std::move(pages);
    connect(pages_.get(), &PageStore::PageAdded, this, &TQRPreview::PageAdded);
    current_ = pages_->Empty() ? -1 : 0;
    view_->SetPage(pages_, current_, PageView::Scroll::ToTop);
    UpdateCommands();
    UpdateStatus();
}

void TQRPreview::PageAdded() {
    // The view shares the store, so a page made behind the one on view leaves the view alone.
    if (current_ < 0) {
        current_ = 0;
        view_->SetPage(pages_, current_, PageView::Scroll::Keep);
        // Page 1 is painted before page 2 is made; a window that is not painted (minimised,
        // hidden) holds the job only for a moment.
        if (job_ && job_->Generating()) {
            job_->Hold();
            QTimer::singleShot(kFirstPaintWaitMs, job_.data(), &PreviewJob::Resume);
        }
    }
    UpdateStatus();
}

bool TQRPreview::Generating() const { return job_ && job_->Generating(); }

bool TQRPreview::Busy() const { return Generating() || printing_; }

void TQRPreview::UpdateCommands() {
    const bool busy = Busy();
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        const auto command = static_cast<Command>(i);
        bool enabled = !busy || !NeedsFinishedPages(command);
        if (command == Command::Cancel) enabled = Generating();
        actions_[i]->setEnabled(enabled);
    }
}

void TQRPreview::UpdateStatus() {
    const int progress = job_ && !loaded_ ? job_->Progress() : (pages_->Finished() ? 100 : 0);
    progressPanel_->setText(QStringLiteral("%1%").arg(progress));
    pagePanel_->setText(PageCount() > 0 ? QStringLiteral("Page %1 of %2").arg(PageNumber()).arg(PageCount())
                                        : QString());
}

QString TQRPreview::StatusText(Panel panel) const {
    switch (panel) {
    case Panel::Progress: return progressPanel_->text();
    case Panel::Page: return pagePanel_->text();
    case Panel::Title: return titlePanel_->text();
    }
    return {};
}

void TQRPreview::ShowPage(int number) {
    if (PageCount() == 0) return;
    const int index = std::clamp(number, 1, PageCount()) - 1;
    if (index == current_) return;
    current_ = index;
    view_->SetPage(pages_, current_, PageView::Scroll::ToTop);
    UpdateStatus();
}

void TQRPreview::SelectPage() {
    if (PageCount() == 0) return;
    QInputDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Select a page from 1 to %1").arg(PageCount()));
    dialog.setLabelText(QStringLiteral("Enter page number"));
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setIntRange(1, PageCount());
    dialog.setIntValue(PageNumber());
    if (dialog.exec() == QDialog::Accepted) ShowPage(dialog.intValue());
}

QImage TQRPreview::PagePicture(const Page& page, double dpi) {
    const int width = static_cast<int>(std::lround(TenthsToPixels(page.widthTenths, dpi)));
    const int height = static_cast<int>(std::lround(TenthsToPixels(page.heightTenths, dpi)));
    QImage image(width, height, QImage::Format_RGB32);
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    RenderPage(painter, page, dpi);
    return image;
}

void TQRPreview::CopyPage() {
    if (current_ < 0) return;
    QGuiApplication::clipboard()->setImage(PagePicture(pages_->At(current_), kPictureDpi));
}

void TQRPreview::SetupPrinter() {
    if (Busy()) return;
    PrinterSetup(report_, PageCount(), this);
}

void TQRPreview::Print() {
    if (Busy()) return;
    printing_ = true;
    UpdateCommands();
    struct Done {
        TQRPreview* window;
        ~Done() {
            window->printing_ = false;
            window->UpdateCommands();
        }
    } done{this};
    PrintReport(report_, host_, loaded_ ? &Pages() : nullptr, this);
}

void TQRPreview::SaveReport() {
    if (Busy()) return;
    QFileDialog dialog(this, tr("Save report"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({kQrpFilter, kAllFilter});
    dialog.setDefaultSuffix(QStringLiteral("qrp"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    SaveQrpFile(dialog.selectedFiles().constFirst(), Pages());
}

void TQRPreview::LoadReport() {
    if (Busy()) return;
    QFileDialog dialog(this, tr("Load report"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name that does not exist reaches our own message.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({kQrpFilter, kAllFilter});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    LoadReport(dialog.selectedFiles().constFirst());
}

void TQRPreview::LoadReport(const QString& path) {
    if (!QFileInfo::exists(path)) {
        QMessageBox box(QMessageBox::NoIcon, ToQString(host_.Title()), QStringLiteral("File does not exist"),
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return;
    }
    // A file that fails to load leaves the pages on view as they were.
    auto pages = std::make_shared<PageStore>(LoadQrpFile(path));
    loaded_ = true;
    ShowPages(std::move(pages));
}

void TQRPreview::CancelGeneration() {
    if (job_) job_->Cancel();
}

void TQRPreview::closeEvent(QCloseEvent* event) {
    if (Busy()) {
        event->ignore();
        return;
    }
    event->accept();
    job_ = nullptr;
    emit Detached();
    deleteLater();
}

}  // namespace tavelo::report
