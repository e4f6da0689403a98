// The page view: zoom, scroll bars, loading an image and copying it into the frame.
#include "form_bareme.h"

#include "editor/editor_rules.h"
#include "name_combo.h"
#include "windows/page/page_image.h"
#include "windows/page/page_view.h"
#include "util/numbers.h"
#include "util/text_lines.h"
#include "util/paths.h"
#include "util/user_dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>

using namespace page;

namespace {

// The filter entry chosen last in the image dialog, kept for the whole run (from 1).
int16_t image_filter_index = 1;

// Three entries, in the order filter_index_of counts them from 1.
const QString kImageFilter = QStringLiteral("Bitmap Windows (*.bmp);;Fichier GIF (*.gif);;Fichier JPEG (*.jpg)");

// The filter entry that lists the chosen file.
int16_t filter_index_of(const QString& path)
{
    // Any suffix other than bmp or gif counts as the third entry, so "scan.PNG" gives 3, as does a
    // path with no dot.
    const QString suffix = path.section(u'.', -1).toLower();
    return suffix == QLatin1String("bmp") ? 1 : suffix == QLatin1String("gif") ? 2 : 3;
}

} // namespace

QSize Form_bareme::image_size() const { return Picture_frame->image_size(); }

void Form_bareme::fill_zoom_list()
{
    filling_ = true;
    Combo_zoom->clear();
    for (const ZoomEntry& entry : zoom_entries())
        Combo_zoom->addItem(entry.text, entry.datum);
    Combo_zoom->setCurrentIndex(kZoom100);
    // The list drops down as wide as its longest entry ("(hauteur page)").
    QAbstractItemView* list = Combo_zoom->view();
    list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth());
    filling_ = false;
    // zoom_index_ is the entry restored when a later zoom is refused.
    zoom_index_ = kZoom100;
    on_zoom_choice();
}

void Form_bareme::on_zoom_choice()
{
    const float old_zoom = zoom_;
    const int datum = Combo_zoom->currentData().toInt();
    const QSize image = image_size();
    float zoom = zoom_;
    // A positive datum is a percentage, so 150 gives 1.5; -1 fits the frame's inner width and any
    // other non-positive datum its height, only with an image loaded; otherwise the zoom stays.
    if (datum > 0)
        zoom = datum / 100.0f;
    else if (!image.isEmpty())
        zoom = datum == -1 ? fitting_zoom(Picture_frame->inner_width(), image.width())
                           : fitting_zoom(Picture_frame->inner_height(), image.height());
    // A zoom whose scaled image exceeds the scroll bars' limits is refused, and the previous entry
    // comes back.
    if (!fits_scroll_limits(image, zoom)) {
        warn(editor_text::kZoomTooLarge);
        Combo_zoom->setCurrentIndex(zoom_index_);
        return;
    }
    zoom_ = zoom;
    zoom_index_ = Combo_zoom->currentIndex();
    Label_zoom->setText(zoom_caption(datum, zoom_));
    // While an image is loading, only the zoom and its caption change.
    if (loading_)
        return;
    // copy_image does nothing while painting_enabled_ is off, so the frame is copied once, at the
    // end.
    painting_enabled_ = false;
    Picture_frame->clear();
    tune_scrollbars(false);
    // Each scroll value is rescaled from old_zoom to zoom_ after the ranges are tuned for the new
    // size.
    VScroll1->setValue(rescaled_value(VScroll1->value(), old_zoom, zoom_, VScroll1->maximum()));
    HScroll1->setValue(rescaled_value(HScroll1->value(), old_zoom, zoom_, HScroll1->maximum()));
    painting_enabled_ = true;
    copy_image();
}

// The wheel scrolls down and up, with Shift across; with Ctrl it takes the next or the
// previous zoom entry.
void Form_bareme::on_wheel(QPoint angle, Qt::KeyboardModifiers modifiers)
{
    // Eighths of a degree add up across events, so small deltas still make whole notches: 60 then
    // 60 gives one notch of 120 and leaves 0.
    wheel_eighths_ += angle.y() != 0 ? angle.y() : angle.x();
    const int notches = wheel_eighths_ / QWheelEvent::DefaultDeltasPerStep;
    // The remainder is kept with its sign for the next event.
    wheel_eighths_ -= notches * QWheelEvent::DefaultDeltasPerStep;
    if (notches == 0)
        return;
    if (modifiers.testFlag(Qt::ControlModifier)) {
        if (!Combo_zoom->isEnabled())
            return;
        Combo_zoom->setCurrentIndex(navigation_target(Combo_zoom->currentIndex(), notches, Combo_zoom->count()));
        on_zoom_choice();
        return;
    }
    QScrollBar* bar = modifiers.testFlag(Qt::ShiftModifier) || angle.y() == 0 ? HScroll1 : VScroll1;
    // A positive notch count scrolls toward the start: each notch moves wheelScrollLines single
    // steps.
    bar->setValue(bar->value() - notches * QApplication::wheelScrollLines() * bar->singleStep());
}

void Form_bareme::tune_scrollbars(bool reset)
{
    // Ranges come from the frame size against the zoomed image size; reset moves both bars back to
    // the top left.
    const QSize scaled = page::scaled_size(image_size(), zoom_);
    scaled_width_ = scaled.width();
    scaled_height_ = scaled.height();
    const ScrollRange h = horizontal_range(frame_width_, scaled_width_);
    HScroll1->setRange(0, h.maximum);
    HScroll1->setPageStep(h.large);
    HScroll1->setSingleStep(h.small);
    if (reset)
        HScroll1->setValue(0);
    const ScrollRange v = vertical_range(frame_height_, scaled_height_);
    VScroll1->setRange(0, v.maximum);
    VScroll1->setPageStep(v.large);
    VScroll1->setSingleStep(v.small);
    if (reset)
        VScroll1->setValue(0);
}

void Form_bareme::open_image_command()
{
    // With an empty path load_image asks for the file.
    load_image({});
    resize_frame(true);
    on_zoom_choice();
}

bool Form_bareme::load_image(const QString& chosen)
{
    QString path = chosen;
    if (path.isEmpty()) {
        UserDialogs::FileRequest request;
        request.filter = kImageFilter;
        request.filter_index = image_filter_index;
        // The dialog starts in the current image's folder, or in BasePath before any image.
        request.initial_dir = image_file_.isEmpty() ? settings_.values().BasePath : dir_name(image_file_);
        path = dialogs().open_file(request);
        if (path.isEmpty())
            return false;
        // The filter for the chosen file's kind is offered first next time.
        image_filter_index = filter_index_of(path);
        repaint();
    }
    Result<QImage> image = load_page_image(path);
    // A failed load leaves the previous image and the fields as they were.
    if (!image) {
        show_failure(editor_text::kImageOpenError + path, image.error());
        return false;
    }
    Picture_frame->set_image(std::move(image).value());
    image_file_ = path;
    question_image_ = path;
    setWindowTitle(form_caption(bareme_file_, image_file_));
    set_fields_enabled(true);
    Text_bareme->clear();
    Text_comment->clear();
    const QSize size = image_size();
    // A new page starts with both areas covering the whole image and no marker.
    set_question_area({-1, -1, size.width(), size.height()});
    set_sub_area({-1, -1, size.width(), size.height()});
    sel_frame_ = box_to_frame(question_area(), zoom_, HScroll1->value(), VScroll1->value());
    mark_frame_ = box_to_frame(sub_area(), zoom_, HScroll1->value(), VScroll1->value());
    Check_marker->setChecked(false);
    question_modified_ = false;
    areas_drawn_ = false;
    areas_taken_ = false;
    return true;
}

void Form_bareme::copy_image()
{
    if (!painting_enabled_)
        return;
    Picture_frame->copy(zoom_, HScroll1->value(), VScroll1->value());
    // The areas are drawn over the copy only while Check_marker is enabled.
    if (!Check_marker->isEnabled())
        return;
    redraw_areas();
}
