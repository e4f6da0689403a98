// The barême editor's page view on a 2480x3508 JPEG scan, offscreen: the time to repaint the
// frame for each scroll step at 33%, 100% and 200% (copy of the visible part, outlines, and the
// widget's paint), and for a zoom change; beside them, a bare QPainter::drawImage of the same
// visible rectangle into an image of the frame's size (below 100 %, copied one to one from the
// page reduced beforehand, as the view does). Prints median and 99th percentile.
//   bench_bareme_editor [folder]
#include "bench_report.h"
#include "windows/editor/form_bareme.h"
#include "page/page_geometry.h"
#include "windows/page/darkest_reduction.h"
#include "windows/page/page_view.h"
#include "util/user_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Sorts a copy and returns the upper middle element for an even count; the vector must not be
// empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void save_page(const QString& path)
{
    QImage image(2480, 3508, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(QFont("Sans", 40));
    for (int line = 0; line < 60; ++line)
        painter.drawText(100, 100 + line * 56, QString("Ligne %1 : énoncé de la question, schéma et barème").arg(line));
    painter.end();
    image.save(path, "JPEG", 80);
}

// Answers the image dialog with the page and every message with OK.
struct PageDialogs : UserDialogs {
    // Path returned by every open_file request; main sets it before open_image_command asks for
    // the image.
    QString page;
    Answer ask(const Message&) override { return Answer::Ok; }
    QString open_file(const FileRequest&) override { return page; }
    QStringList open_files(const FileRequest&) override { return {}; }
    QString save_file(const FileRequest&) override { return {}; }
    bool open_document(const QString&) override { return false; }
    bool start_program(const QString&) override { return false; }
};

// One pass down and up the bar, one step at a time, until `frames` repaints were timed.
std::vector<double> scroll(Form_bareme& window, QScrollBar* bar, int frames, std::vector<double>* bare)
{
    PageView* view = window.Picture_frame;
    QImage target(view->size(), QImage::Format_RGB32);
    const QSize scaled = page::scaled_size(view->image_size(), window.zoom());
    // The reduced page is built once, outside the timed spans, and only below 100%, where the bare
    // draw copies from it.
    const QImage reduced = window.zoom() < 1 ? darkest_reduction(view->image(), scaled) : QImage();
    std::vector<double> times;
    int step = bar->singleStep();
    while (int(times.size()) < frames) {
        int next = bar->value() + step;
        // Bounces at either end. For example, with a maximum of 100, a value of 98 and a step of
        // 5, the next value would be 103, so the step becomes -5 and the next value 93.
        if (next > bar->maximum() || next < 0) {
            step = -step;
            next = bar->value() + step;
        }
        auto start = Clock::now();
        bar->setValue(next);
        // repaint paints synchronously, so the timed span includes the widget's paint and not just
        // the scroll.
        view->repaint();
        times.push_back(ms_since(start));

        // Computed from the scroll values after setValue, so the bare draw covers the rectangle
        // the view has just shown.
        const page::PageCopy copy = page::page_copy(view->image_size(), window.zoom(), window.HScroll1->value(),
                                                    window.VScroll1->value(), view->size());
        start = Clock::now();
        QPainter painter(&target);
        // Below 100%, the visible part is copied one to one from the reduced page at the scroll
        // offset. Otherwise the source rectangle of the full page is scaled into the destination.
        if (window.zoom() < 1)
            painter.drawImage(QPoint(0, 0), reduced,
                              QRect(QPoint(window.HScroll1->value(), window.VScroll1->value()), copy.destination.size()));
        else
            painter.drawImage(copy.destination, view->image(), copy.source);
        painter.end();
        bare->push_back(ms_since(start));
    }
    return times;
}

void choose_zoom(Form_bareme& window, const QString& text)
{
    const int index = window.Combo_zoom->findText(text);
    window.Combo_zoom->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which Qt sends only on user interaction, so
    // the signal is emitted by hand to run the window's zoom change.
    emit window.Combo_zoom->activated(index);
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, so the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    PageDialogs dialogs;
    // The dialogs are installed and the page is written before open_image_command, which gets its
    // file from open_file.
    install_dialogs(&dialogs);
    dialogs.page = dir + "/page.jpg";
    save_page(dialogs.page);

    Settings settings;

    Form_bareme window(settings);
    window.resize(1600, 1000);
    window.show();
    // Lets the window take its shown size before the image is opened.
    QCoreApplication::processEvents();
    window.open_image_command();
    // A question rectangle and a sub-rectangle, outlined on every repaint.
    QTest::mousePress(window.Picture_frame, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(window.Picture_frame, QPoint(700, 500));
    QTest::mouseRelease(window.Picture_frame, Qt::LeftButton, {}, QPoint(700, 500));
    window.Check_marker->setChecked(true);
    std::printf("frame %dx%d, page %dx%d\n", window.Picture_frame->width(), window.Picture_frame->height(),
                window.Picture_frame->image_size().width(), window.Picture_frame->image_size().height());

    std::vector<double> bare;
    for (const char* zoom : {"33%", "100%", "200%"}) {
        choose_zoom(window, zoom);
        std::vector<double> bare_zoom;
        const std::vector<double> frames = scroll(window, window.VScroll1, 300, &bare_zoom);
        report(qPrintable(QString("vertical scroll step at %1").arg(zoom)), frames);
        report(qPrintable(QString("  bare drawImage of the same rectangle at %1").arg(zoom)), bare_zoom);
        std::printf("  ratio of medians: %.2f\n", median(frames) / median(bare_zoom));
        // Horizontal scrolling is timed at 200% only.
        if (QString(zoom) == "200%") {
            std::vector<double> bare_h;
            const std::vector<double> h = scroll(window, window.HScroll1, 300, &bare_h);
            report("horizontal scroll step at 200%", h);
            report("  bare drawImage of the same rectangle at 200%", bare_h);
            std::printf("  ratio of medians: %.2f\n", median(h) / median(bare_h));
        }
    }

    for (const double zoom : {0.33, 0.5, 0.75}) {
        std::vector<double> reductions;
        const QSize scaled = page::scaled_size(window.Picture_frame->image_size(), float(zoom));
        for (int i = 0; i < 20; ++i) {
            const auto start = Clock::now();
            (void)darkest_reduction(window.Picture_frame->image(), scaled);
            reductions.push_back(ms_since(start));
        }
        report(qPrintable(QString("darkest-pixel reduction of the page at %1%").arg(zoom * 100)), reductions);
    }

    std::vector<double> zooms;
    const QStringList order{"33%", "50%", "75%", "100%", "150%", "200%", "(largeur page)", "(hauteur page)"};
    // The 200 changes cycle through the 8 entries, 25 times each, and each one includes a
    // synchronous repaint.
    for (int i = 0; i < 200; ++i) {
        const auto start = Clock::now();
        choose_zoom(window, order[i % order.size()]);
        window.Picture_frame->repaint();
        zooms.push_back(ms_since(start));
    }
    report("zoom change, repaint included", zooms);
    return 0;
}
