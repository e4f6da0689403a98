// The question rectangle and the sub-rectangle: drawn with the mouse, outlined inverted.
#include "form_bareme.h"

#include "editor/editor_rules.h"
#include "name_combo.h"
#include "windows/page/page_view.h"
#include "util/user_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QScrollBar>

using namespace page;

// The four fields hold the area in source pixels; an xgq of -1 stands for no area, as
// bring_area_into_view tests.
void Form_bareme::set_question_area(const Box& box)
{
    xgq = box.left, yhq = box.top, xdq = box.right, ybq = box.bottom;
}

// Likewise an xgsq of -1 means no sub-area.
void Form_bareme::set_sub_area(const Box& box)
{
    xgsq = box.left, yhsq = box.top, xdsq = box.right, ybsq = box.bottom;
}

// Each outline is drawn once before a frame changes and once after, so the old outline is inverted
// back and the new one shown.
void Form_bareme::draw_selection() { Picture_frame->invert(sel_frame_, OutlineStyle::Solid); }

void Form_bareme::draw_mark() { Picture_frame->invert(mark_frame_, OutlineStyle::Dotted); }

// Frames are rebuilt from the source areas at the current zoom and scroll; the sub-area is clipped
// to the question frame and drawn only while the sub-question box is checked.
void Form_bareme::redraw_areas()
{
    const int h = HScroll1->value(), v = VScroll1->value();
    sel_frame_ = box_to_frame(question_area(), zoom_, h, v);
    draw_selection();
    if (!Check_marker->isChecked())
        return;
    mark_frame_ = clipped_mark(box_to_frame(sub_area(), zoom_, h, v), sel_frame_);
    draw_mark();
}

void Form_bareme::beep()
{
    ++beeps_;
    QApplication::beep();
}

void Form_bareme::on_press(Qt::MouseButton button, QPointF at, QPoint global)
{
    // Any other button opens the popup, its checks first set to match the two boxes.
    if (button != Qt::LeftButton) {
        menu_popup[0]->setChecked(Check_sous_total->isChecked());
        menu_popup[1]->setChecked(Check_marker->isChecked());
        menu_popup_menu->popup(global);
        return;
    }
    const QPoint p(nearest(at.x()), nearest(at.y()));
    // A sub-area must start inside the question frame and a question frame on the scaled image;
    // elsewhere the press only beeps.
    if (Check_marker->isChecked()) {
        if (!inside_box(at, sel_frame_)) {
            beep();
            return;
        }
        dragging_mark_ = true;
        draw_mark();
        mark_frame_ = {p.x(), p.y(), p.x(), p.y()};
        return;
    }
    if (!press_on_image(at, scaled_size())) {
        beep();
        return;
    }
    dragging_selection_ = true;
    draw_selection();
    sel_frame_ = {p.x(), p.y(), p.x(), p.y()};
    draw_selection();
}

void Form_bareme::on_move(QPointF at)
{
    if (dragging_selection_) {
        if (at.x() == sel_frame_.right && at.y() == sel_frame_.bottom)
            return;
        draw_selection();
        // The corner comes from selection_corner with the image and frame sizes, or for a sub-area
        // from mark_corner within the question frame.
        const QPoint corner = selection_corner(at, scaled_size(), frame_size());
        sel_frame_.right = corner.x();
        sel_frame_.bottom = corner.y();
        draw_selection();
    } else if (dragging_mark_) {
        if (at.x() == mark_frame_.right && at.y() == mark_frame_.bottom)
            return;
        draw_mark();
        const QPoint corner = mark_corner(at, sel_frame_);
        mark_frame_.right = corner.x();
        mark_frame_.bottom = corner.y();
        draw_mark();
    } else {
        // With no drag going on, the cursor shows whether a press here would be taken: a cross
        // where it would, forbidden where it would beep.
        const bool allowed = Check_marker->isChecked() ? inside_box(at, sel_frame_) : pointer_on_image(at, scaled_size());
        Picture_frame->setCursor(allowed ? Qt::CrossCursor : Qt::ForbiddenCursor);
    }
}

void Form_bareme::on_release(Qt::MouseButton button, QPointF)
{
    if (button != Qt::LeftButton)
        return;
    const bool selection = dragging_selection_;
    Box target;
    if (dragging_selection_) {
        mark_modified();
        dragging_selection_ = false;
        target = sel_frame_ = ordered(sel_frame_);
    } else if (dragging_mark_) {
        mark_modified();
        dragging_mark_ = false;
        target = mark_frame_ = ordered(mark_frame_);
    } else {
        return;
    }
    // A frame that fails big_enough is not kept, and the stored areas stay as they were.
    if (!big_enough(target)) {
        warn(editor_text::kTooSmall);
        // The page under the message is painted again, with the stored areas.
        copy_image();
        return;
    }
    // The screen frame goes back to source pixels with the zoom and scroll values, then becomes
    // the question area or the sub-area.
    const Box source = box_to_source(target, zoom_, HScroll1->value(), VScroll1->value());
    if (selection)
        set_question_area(source);
    else
        set_sub_area(source);
    // The areas now belong to the question being typed, and no stored question is left waiting for
    // one.
    areas_drawn_ = true;
    areas_taken_ = false;
    Combo_question->setFocus();
}

void Form_bareme::on_check_marker()
{
    // Checkbox changes made while a stored question is being shown leave the areas alone.
    if (showing_question_)
        return;
    const int h = HScroll1->value(), v = VScroll1->value();
    if (Check_marker->isChecked()) {
        // A new sub-area starts as inner_box of the question frame and is saved in source pixels.
        mark_frame_ = inner_box(sel_frame_);
        set_sub_area(box_to_source(mark_frame_, zoom_, h, v));
        draw_mark();
    } else {
        // Unchecking erases the outline, sets both -1 markers, then rebuilds the question frame
        // from its source area.
        draw_mark();
        mark_frame_.left = -1;
        xgsq = -1;
        sel_frame_ = box_to_frame(question_area(), zoom_, h, v);
    }
    mark_modified();
}

void Form_bareme::bring_area_into_view()
{
    // With neither area set there is nothing to scroll to; otherwise the sub-area is preferred
    // over the question area.
    if (xgsq == -1 && xgq == -1)
        return;
    const Box area = xgsq != -1 ? mark_frame_ : sel_frame_;
    HScroll1->setValue(bring_into_view(HScroll1->value(), HScroll1->maximum(), area.left, area.right,
                                       Picture_frame->inner_width()));
    VScroll1->setValue(bring_into_view(VScroll1->value(), VScroll1->maximum(), area.top, area.bottom,
                                       Picture_frame->inner_height()));
}
