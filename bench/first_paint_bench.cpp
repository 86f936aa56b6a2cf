// Start-up to first paint, timed from inside the process; bench/quote-startup drives it.
//
//   first_paint_bench MODE [--t0=NS] [TEXT]
//   first_paint_bench --launch MODE [TEXT]   takes the clock, then execs itself with --t0, so the
//                                            figures include exec, dynamic linking and static set-up
//   first_paint_bench --launch-wine PROGRAM [ARG ...]
//                                            takes the clock that Wine's performance counter reads
//                                            (CLOCK_MONOTONIC_RAW), then execs PROGRAM ARG ... --t0=NS:
//                                            the Windows build of this probe through wine-run, timed
//                                            from before Wine starts
// MODE:
//   quote       the real main form and quote job on the hand-off folder; ends on the first paint
//               of the preview's page view that shows a page
//   quote-all   the same, but ends once every page is generated (the preview's cancel command
//               turns off); also prints the page count and how often the page view painted
//   empty       a plain QApplication and an empty QWidget, show(); ends on its first paint
//   empty-max   the same with showMaximized(), as the preview opens
//   qt-preview  Qt's own QPrintPreviewDialog, maximised, on the services text in the file TEXT
//               (Windows-1252) as a plain-text QTextDocument in the services' face, Courier New
//               9, on A4; ends on the first paint of its page view (its pages are all made before)
//
// Prints one line of milestones in milliseconds from t0 (CLOCK_MONOTONIC on Linux, the performance
// counter on Windows), e.g.
//   mode=quote main=4.1 app=21.0 preview_show=35.2 view_paint=60.3 page_paint=60.3 painted=66.0
//   pages_then=1 ahead=1
// (ahead: the first paint blitted page 1 as painted on the preview's own thread)
// and ends at once with std::_Exit(0), skipping all teardown.
#include "Application.h"
#include "Orcamento.h"
#include "PageView.h"
#include "QRPreview.h"
#include "QtText.h"

#include <QtPrintSupport/qtprintsupportglobal.h>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QPageSize>
#include <QPrinter>
// The Windows build's Qt leaves its print preview out (nothing but this comparison uses it).
#if QT_CONFIG(printpreviewdialog)
#include <QGraphicsView>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#endif
#include <QTextDocument>
#include <QWidget>

#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using tavelo::report::TQRPreview;

#if defined(_WIN32)
// Under Wine the counter is CLOCK_MONOTONIC_RAW in 100 ns ticks, which --launch-wine takes.
std::int64_t NowNs() {
    LARGE_INTEGER count{}, frequency{};
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    const std::int64_t perSecond = frequency.QuadPart;
    return count.QuadPart / perSecond * 1000000000 + count.QuadPart % perSecond * 1000000000 / perSecond;
}
#else
std::int64_t NowNs(clockid_t clock = CLOCK_MONOTONIC) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
#endif

std::int64_t t0 = 0;
std::string mode;
std::string line;
int viewPaints = 0;  // paints of the page view while the pages are generated

void Mark(const char* name, std::int64_t at = NowNs()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " %s=%.2f", name, static_cast<double>(at - t0) / 1e6);
    line += buf;
}

[[noreturn]] void Finish() {
    std::printf("mode=%s%s\n", mode.c_str(), line.c_str());
    std::fflush(stdout);
    std::_Exit(0);
}

TQRPreview* PreviewOf(QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    return widget ? qobject_cast<TQRPreview*>(widget->window()) : nullptr;
}

// Watches the whole application: the preview's first show, its page view's first paints, and
// (quote-all) the end of the generation.
class QuoteWatch : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (passing_) return false;
        if (event->type() == QEvent::Show && !shown_) {
            if (TQRPreview* preview = PreviewOf(watched); preview && watched == preview) {
                shown_ = true;
                Mark("preview_show");
                if (mode == "quote-all") WatchGeneration(preview);
            }
        }
        if (event->type() != QEvent::Paint) return false;
        TQRPreview* preview = PreviewOf(watched);
        if (!preview || watched != preview->View()->viewport()) return false;
        if (mode == "quote-all") {
            ++viewPaints;
            return false;
        }
        const std::int64_t now = NowNs();
        if (!viewPainted_) {
            viewPainted_ = true;
            Mark("view_paint", now);
        }
        if (!preview->View()->CurrentPage()) return false;
        Mark("page_paint", now);
        // Let the page paint through the scroll area's own filter, then stop the clock.
        passing_ = true;
        QCoreApplication::sendEvent(watched, event);
        Mark("painted");
        char buf[48];
        std::snprintf(buf, sizeof buf, " pages_then=%d ahead=%d", preview->PageCount(),
                      preview->View()->PaintedAhead() ? 1 : 0);
        line += buf;
        Finish();
    }

private:
    void WatchGeneration(TQRPreview* preview) {
        QAction* cancel = preview->Action(TQRPreview::Command::Cancel);
        connect(cancel, &QAction::changed, this, [preview, cancel] {
            if (cancel->isEnabled() || preview->PageCount() == 0) return;
            Mark("all_pages");
            line += " pages=" + std::to_string(preview->PageCount()) + " view_paints=" + std::to_string(viewPaints);
            Finish();
        });
    }

    bool passing_ = false;
    bool shown_ = false;
    bool viewPainted_ = false;
};

class EmptyWatch : public QObject {
public:
    explicit EmptyWatch(QWidget* window) : window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || watched != window_) return false;
        Mark("view_paint");
        Finish();
    }

private:
    QWidget* window_;
};

int RunQuote(char* program) {
    int argc = 1;
    char* argv[] = {program, nullptr};
    QuoteWatch watch;
    return tavelo::RunProgram(argc, argv, [&](TApplication& app) {
        Mark("app");
        app.installEventFilter(&watch);
        app.CreateForm(OrcamentoForm1);
    });
}

int RunEmpty(char* program, bool maximized) {
    int argc = 1;
    char* argv[] = {program, nullptr};
    QApplication app(argc, argv);
    Mark("app");
    QWidget window;
    EmptyWatch watch(&window);
    app.installEventFilter(&watch);
    if (maximized)
        window.showMaximized();
    else
        window.show();
    return app.exec();
}

#if QT_CONFIG(printpreviewdialog)
// Qt's own print preview dialog on the same services text, as a plain-text document in the
// services' face, maximised as ours opens; ends on the first paint of its page view.
class QtPreviewWatch : public QObject {
public:
    explicit QtPreviewWatch(QPrintPreviewDialog* dialog) : dialog_(dialog) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (passing_) return false;
        if (event->type() == QEvent::Show && watched == dialog_ && !shown_) {
            shown_ = true;
            Mark("preview_show");
        }
        if (event->type() != QEvent::Paint) return false;
        auto* view = watched->parent() ? qobject_cast<QGraphicsView*>(watched->parent()) : nullptr;
        if (!view || view->viewport() != watched || view->window() != dialog_) return false;
        const std::int64_t now = NowNs();
        Mark("view_paint", now);
        Mark("page_paint", now);
        passing_ = true;
        QCoreApplication::sendEvent(watched, event);
        Mark("painted");
        const auto* widget = dialog_->findChild<QPrintPreviewWidget*>();
        line += " pages_then=" + std::to_string(widget ? widget->pageCount() : 0);
        Finish();
    }

private:
    QPrintPreviewDialog* dialog_;
    bool passing_ = false;
    bool shown_ = false;
};

int RunQtPreview(char* program, const char* textPath) {
    int argc = 1;
    char* argv[] = {program, nullptr};
    QApplication app(argc, argv);
    Mark("app");
    std::ifstream in(textPath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("Courier New"), 9));
    document.setPlainText(tavelo::ToQString(bytes));
    QPrintPreviewDialog dialog;
    dialog.printer()->setPageSize(QPageSize(QPageSize::A4));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &document,
                     [&](QPrinter* printer) { document.print(printer); });
    QtPreviewWatch watch(&dialog);
    app.installEventFilter(&watch);
    dialog.showMaximized();
    return app.exec();
}

#endif

int Usage() {
    std::fprintf(stderr,
                 "usage: first_paint_bench [--launch] quote|quote-all|empty|empty-max|qt-preview [--t0=NS] [TEXT]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::int64_t atMain = NowNs();
#if !defined(_WIN32)
    if (argc >= 3 && std::strcmp(argv[1], "--launch") == 0) {
        const std::string stamp = "--t0=" + std::to_string(NowNs());
        char* args[] = {argv[0], argv[2], const_cast<char*>(stamp.c_str()), argc >= 4 ? argv[3] : nullptr, nullptr};
        execv("/proc/self/exe", args);
        std::perror("execv");
        return 1;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--launch-wine") == 0) {
        std::vector<char*> args(argv + 2, argv + argc);
        const std::string stamp = "--t0=" + std::to_string(NowNs(CLOCK_MONOTONIC_RAW));
        args.push_back(const_cast<char*>(stamp.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        std::perror("execvp");
        return 1;
    }
#endif
    if (argc < 2) return Usage();
    mode = argv[1];
    t0 = atMain;
    int next = 2;
    if (argc > next && std::strncmp(argv[next], "--t0=", 5) == 0) t0 = std::strtoll(argv[next++] + 5, nullptr, 10);
    Mark("main", atMain);
#if QT_CONFIG(printpreviewdialog)
    if (mode == "qt-preview") return argc > next ? RunQtPreview(argv[0], argv[next]) : Usage();
#endif
    if (mode == "quote" || mode == "quote-all") return RunQuote(argv[0]);
    if (mode == "empty" || mode == "empty-max") return RunEmpty(argv[0], mode == "empty-max");
    return Usage();
}
