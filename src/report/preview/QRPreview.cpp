/*
 * Turns a static table of command rows into the preview window's actions and runs each triggered
 * one through Run, which hands a failure to the host. The pages on view live in one shared store
 * that ShowPages replaces as a whole, with the job's store on Attach or a loaded file's. While the
 * job generates, PageAdded shows page 1 and holds the job until the view has painted or a short
 * timer runs out. What is enabled follows from Busy and Generating, so a change to either needs
 * UpdateCommands after it. Attach comes before Open, which asks the attached job for page 1's
 * picture.
 */
#include "QRPreview.h"

#include "FileDialog.h"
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
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace tavelo::report {
namespace {

const QString kQrpFilter = QStringLiteral("Prepared report (*.qrp)");
const QString kAllFilter = QStringLiteral("All files (*)");

}  // namespace

// One row per command, in tool bar order: what its action is made of.
struct TQRPreview::CommandRow {
    enum class Bar { Off, On, Group };  // Group: on the tool bar after a separator
    // WithFinishedPages means neither generating nor printing; it does not promise a page. After a
    // cancel before page 1 such a command is enabled on an empty store, so ShowPage and SelectPage
    // check the count themselves.
    enum class Enabled { Always, WithFinishedPages, WhileGenerating };

    Command command;
    const char* tip;
    const char* shortName;  // beside the icon: a command reads at a glance, also to someone new to it
    QList<QKeySequence> keys;
    Bar bar;
    Enabled enabled;
    void (*run)(TQRPreview& window);
};

const std::vector<TQRPreview::CommandRow>& TQRPreview::CommandRows() {
    using C = Command;
    using B = CommandRow::Bar;
    using W = TQRPreview;
    constexpr auto any = CommandRow::Enabled::Always, done = CommandRow::Enabled::WithFinishedPages,
                   making = CommandRow::Enabled::WhileGenerating;
    // Made on first use: the standard keys need the running application.
    const QKeySequence home(Qt::CTRL | Qt::Key_Home), end(Qt::CTRL | Qt::Key_End), up(Qt::Key_PageUp),
        down(Qt::Key_PageDown), copy(QKeySequence::Copy), print(QKeySequence::Print);
    // On a US keyboard plus is Shift and the = key, so = alone zooms in too.
    const QList<QKeySequence> zoomIn{Qt::Key_Plus, Qt::Key_Equal, QKeySequence::ZoomIn},
        zoomOut{Qt::Key_Minus, QKeySequence::ZoomOut};
    // Built once and shared by all windows, so a row holds no window: its function takes the
    // window as argument. AddCommand reads the short name only for rows on the tool bar, which
    // lets the Off rows leave it null.
    static const std::vector<CommandRow> rows{
        {C::ZoomToFit, "Zoom to fit", "Fit", {}, B::On, any, [](W& w) { w.View()->ZoomToFit(); }},
        {C::ZoomToWidth, "Zoom to width", "Width", {}, B::On, any, [](W& w) { w.View()->ZoomToWidth(); }},
        {C::Zoom100, "100 %", "100 %", {}, B::On, any, [](W& w) { w.View()->SetZoomPercent(100); }},
        {C::FirstPage, "First page", "First", {Qt::Key_Home, home}, B::Group, done, [](W& w) { w.ShowPage(1); }},
        {C::PriorPage, "Previous page", "Previous", {up}, B::On, done, [](W& w) { w.ShowPage(w.PageNumber() - 1); }},
        {C::NextPage, "Next page", "Next", {down}, B::On, done, [](W& w) { w.ShowPage(w.PageNumber() + 1); }},
        {C::LastPage, "Last page", "Last", {Qt::Key_End, end}, B::On, done, [](W& w) { w.ShowPage(w.PageCount()); }},
        {C::SelectPage, "Select a page", "Go to", {}, B::On, done, [](W& w) { w.SelectPage(); }},
        {C::Copy, "Copy the page to the clipboard", "Copy", {copy}, B::Group, any, [](W& w) { w.CopyPage(); }},
        {C::PrinterSetup, "Printer setup", "Setup", {}, B::Group, done, [](W& w) { w.SetupPrinter(); }},
        {C::Print, "Print", "Print", {print}, B::On, done, [](W& w) { w.Print(); }},
        {C::SaveReport, "Save report", "Save", {}, B::Group, done, [](W& w) { w.SaveReport(); }},
        {C::LoadReport, "Load report", "Load", {}, B::On, done, [](W& w) { w.LoadReport(); }},
        {C::Cancel, "Cancel", "Cancel", {}, B::Group, making, [](W& w) { w.CancelGeneration(); }},
        {C::Close, "Close", "Close", {Qt::Key_Escape}, B::On, any, [](W& w) { w.close(); }},
        {C::ZoomIn, "Zoom in", nullptr, zoomIn, B::Off, any, [](W& w) { w.View()->ZoomIn(); }},
        {C::ZoomOut, "Zoom out", nullptr, zoomOut, B::Off, any, [](W& w) { w.View()->ZoomOut(); }},
    };
    return rows;
}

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
    // Sized before the loop, because AddCommand stores each action at its command's index,
    // whatever the order of the rows.
    actions_.resize(kPreviewCommandCount);
    for (const CommandRow& row : CommandRows()) AddCommand(row);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    auto* status = new QStatusBar(this);
    progressPanel_->setObjectName(QStringLiteral("progressPanel"));
    pagePanel_->setObjectName(QStringLiteral("pagePanel"));
    titlePanel_->setObjectName(QStringLiteral("titlePanel"));
    // The two number panels start wide enough for their usual longest text plus 16 pixels, so that
    // the title does not shift as the numbers grow.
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

    // The other half of the hold that PageAdded sets: once the view has painted, the job may go on
    // to page 2.
    connect(view_, &PageView::PagePainted, this, [this] {
        if (job_ && job_->Held()) job_->Resume();
    });
    // Puts the window on its own empty store, so that pages_ is never null and the view, commands
    // and panels have a state before Attach. It must follow the creation of actions and panels,
    // which it updates.
    ShowPages(pages_);
}

TQRPreview::~TQRPreview() = default;

void TQRPreview::AddCommand(const CommandRow& row) {
    const QString tip = tr(row.tip);
    auto* action = new QAction(MakePreviewIcon(row.command), tip, this);
    // Added to the window as well as the tool bar, since a shortcut works only through a widget
    // that has the action; the Off rows have no other.
    addAction(action);
    if (row.bar != CommandRow::Bar::Off) {
        if (row.bar == CommandRow::Bar::Group) toolBar_->addSeparator();
        toolBar_->addAction(action);
        // The button shows this short name, while the action's text stays the full tip.
        action->setIconText(tr(row.shortName));
    }
    action->setToolTip(tip);
    action->setShortcuts(row.keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, run = row.run] { Run([this, run] { run(*this); }); });
    actions_[static_cast<std::size_t>(row.command)] = action;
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
    // The job changes its state before it emits either signal, so Generating already gives the new
    // answer here.
    for (const auto signal : {&PreviewJob::Started, &PreviewJob::Finished})
        connect(job, signal, this, [this] {
            UpdateCommands();
            UpdateStatus();
        });
    ShowPages(job->Pages());
}

void TQRPreview::Open(PreviewSettings::Window how) {
    switch (how) {
    case PreviewSettings::Window::Normal: show(); break;
    case PreviewSettings::Window::Minimized: showMinimized(); break;
    case PreviewSettings::Window::Maximized:
        // Laid out first at the size it opens at: at Qt's default size the tool bar would not
        // fit, and its overflow menu would be made and dropped again on the way to page 1.
        if (const QScreen* at = screen()) resize(at->availableGeometry().size());
        // Not visible yet, so this lays the window out at the expected size and asks for a picture
        // of that. The call after the switch then follows the size the window really gets.
        PaintFirstPageAhead();
        showMaximized();
        break;
    }
    PaintFirstPageAhead();
}

void TQRPreview::PaintFirstPageAhead() {
    // A minimised window paints later, most likely at another size.
    if (!job_ || !job_->FirstPageAhead() || windowState() & Qt::WindowMinimized) return;
    if (!isVisible()) {
        // A window about to show at its present size is laid out at it now, so that the thread
        // paints while the window is made on the screen (under Wine, with a look at the graphics
        // card first). The view lays out its viewport, and then itself, as each is resized.
        ensurePolished();
        if (layout()) layout()->activate();
        // Qt holds back the resize events of a widget that has not been shown, so both are sent by
        // hand; without them Picture would be asked of a view not yet laid out. The invalid old
        // size says there was none before.
        QResizeEvent viewResize(view_->size(), QSize());
        QCoreApplication::sendEvent(view_, &viewResize);
        QResizeEvent viewportResize(view_->viewport()->size(), QSize());
        QCoreApplication::sendEvent(view_->viewport(), &viewportResize);
        job_->PaintFirstPageAhead(view_->Picture());
        return;
    }
    // Both callbacks hold a guarded pointer of their own, which turns null if the job is destroyed
    // before the view calls them; the view then gets a null image.
    view_->TakeFirstPicture(
        [job = job_](const ViewPicture& picture) {
            if (job) job->PaintFirstPageAhead(picture);
        },
        [job = job_](const ViewPicture& now) { return job ? job->FirstPagePicture(now) : QImage(); });
}

void TQRPreview::ShowPages(std::shared_ptr<PageStore> pages) {
    // Without this a store no longer on view would still report its pages here. It also keeps the
    // constructor's call, which passes the same store again, at one connection.
    if (pages_) disconnect(pages_.get(), nullptr, this, nullptr);
    pages_ = std::move(pages);
    connect(pages_.get(), &PageStore::PageAdded, this, &TQRPreview::PageAdded);
    // -1 stands for no page yet, and PageAdded relies on it to recognise page 1.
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
            // With the job as context the timer is dropped if the job is destroyed first. If a
            // paint has already resumed the job, this second Resume changes nothing, as it starts
            // only a ticker that is not running.
            QTimer::singleShot(kFirstPaintWaitMs, job_.data(), &PreviewJob::Resume);
        }
    }
    // Needed for later pages too, as the count grows: with page 1 on view, page 2 turns "Page 1 of
    // 1" into "Page 1 of 2".
    UpdateStatus();
}

bool TQRPreview::Generating() const { return job_ && job_->Generating(); }

bool TQRPreview::Busy() const { return Generating() || printing_; }

void TQRPreview::UpdateCommands() {
    using E = CommandRow::Enabled;
    // Both are needed: while printing, busy is true and generating false, so the page commands and
    // Cancel are all off. Close stays enabled even then, and closeEvent does the refusing.
    const bool busy = Busy(), generating = Generating();
    for (const CommandRow& row : CommandRows())
        Action(row.command)
            ->setEnabled(row.enabled == E::Always || (row.enabled == E::WithFinishedPages ? !busy : generating));
}

void TQRPreview::UpdateStatus() {
    // After a load job_ may still point to the job that made the earlier pages, so loaded_ decides
    // whether its progress counts. Without a job to ask, the panel knows only finished or not.
    const int progress = job_ && !loaded_ ? job_->Progress() : (pages_->Finished() ? 100 : 0);
    // Only %1 is a place marker and the last % stays as text, so 42 gives "42%".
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
    // Also keeps the clamp below valid, since its upper bound must not be less than 1.
    if (PageCount() == 0) return;
    // Lets the commands ask for a page beyond either end: on page 1, Previous asks for 0, gets 1,
    // and the index 0 is the current one, so nothing happens.
    const int index = std::clamp(number, 1, PageCount()) - 1;
    // Setting the same page again would scroll it back to the top.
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
    // An inch is 0.0254 m, so 200 dpi gives 7874 dots per metre. The picture carries it so that a
    // program pasting it can tell the page's real size.
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // A new QImage holds undefined pixels, so the paper is filled before the page is drawn on it.
    image.fill(Qt::white);
    QPainter painter(&image);
    RenderPage(painter, page, dpi);
    return image;
}

void TQRPreview::CopyPage() {
    // Copy is enabled during the generation, so it can come before page 1.
    if (current_ < 0) return;
    QGuiApplication::clipboard()->setImage(PagePicture(pages_->At(current_), kPictureDpi));
}

void TQRPreview::SetupPrinter() {
    // The action is already off while busy; this check, like those in Print, SaveReport and
    // LoadReport, covers direct calls.
    if (Busy()) return;
    PrinterSetup(report_, PageCount(), this);
}

void TQRPreview::Print() {
    if (Busy()) return;
    printing_ = true;
    UpdateCommands();
    // Clears the flag on every way out, also when PrintReport throws. Left set, it would keep the
    // window busy and closeEvent would go on refusing.
    struct Done {
        TQRPreview* window;
        ~Done() {
            window->printing_ = false;
            window->UpdateCommands();
        }
    } done{this};
    // Loaded pages go by pointer into the store on view, so that store must stay in place until
    // the call returns. Pages made by the report's own job are not passed.
    PrintReport(report_, host_, loaded_ ? &Pages() : nullptr, this);
}

void TQRPreview::SaveReport() {
    if (Busy()) return;
    const auto file = AskFileName(this, {tr("Save report"), true, {kQrpFilter, kAllFilter}, QStringLiteral("qrp")});
    if (file) SaveQrpFile(*file, Pages());
}

void TQRPreview::LoadReport() {
    if (Busy()) return;
    // A typed name that does not exist reaches our own message.
    const auto file = AskFileName(this, {tr("Load report"), false, {kQrpFilter, kAllFilter}, {}});
    if (file) LoadReport(*file);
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
    // Set after the load, which may throw, and before ShowPages, whose status update reads it.
    loaded_ = true;
    ShowPages(std::move(pages));
}

void TQRPreview::CancelGeneration() {
    // Ends only a generation under way and keeps its pages; the job's Finished signal then enables
    // the page commands again.
    if (job_) job_->Cancel();
}

void TQRPreview::closeEvent(QCloseEvent* event) {
    if (Busy()) {
        event->ignore();
        return;
    }
    event->accept();
    // Cleared before the signal, because PreviewReport's handler tests Attached and would
    // otherwise go on waiting.
    job_ = nullptr;
    emit Detached();
    // Deferred, as the window is still handling its own event here.
    deleteLater();
}

}  // namespace tavelo::report
