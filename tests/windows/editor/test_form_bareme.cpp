// The page view and the question areas, through the window.
#include "editor_fixture.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QWheelEvent>
#include <algorithm>

using page::Box;

namespace {
// The grey the frame shows where no page covers it. Pixels are compared exactly because save_page
// writes BMP, which keeps exact colours.
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kGrey = qRgb(192, 192, 192);
} // namespace

// Before any image is loaded, every entry field, the zoom list and the add button are disabled.
// The zoom list already holds its eight entries with 100% chosen, and the caption ends with a
// space and no file name.
TEST_F(EditorTest, StartsEmptyAt100Percent)
{
    EXPECT_EQ(window->windowTitle(), "Elaboration du barême ");
    EXPECT_EQ(window->Combo_zoom->count(), 8);
    EXPECT_EQ(window->Combo_zoom->currentText(), "100%");
    EXPECT_EQ(window->zoom(), 1.0f);
    EXPECT_EQ(window->Label_zoom->text(), "&Zoom");
    for (QWidget* field : std::initializer_list<QWidget*>{window->Combo_question, window->Text_bareme, window->Text_comment,
                                                          window->Check_marker, window->Check_sous_total,
                                                          window->Combo_zoom, window->Command_ajouter_question})
        EXPECT_FALSE(field->isEnabled()) << field->metaObject()->className();
    EXPECT_EQ(screen(10, 10), kGrey) << "no page: light grey only";
}

// Opening checks the dialog request first: the filter list, the first filter chosen, and the start
// folder taken from the settings' BasePath. It then checks the editor state: the question area
// covers the whole page as Box{-1, -1, width, height}, and there is no sub-area (left -1).
TEST_F(EditorTest, OpeningAnImageEnablesTheFieldsAndShowsThePage)
{
    const QString path = page("page1.bmp", {600, 400});
    open_image(path);
    ASSERT_EQ(dialogs.file_requests.size(), 1u);
    EXPECT_EQ(dialogs.file_requests[0].filter, "Bitmap Windows (*.bmp);;Fichier GIF (*.gif);;Fichier JPEG (*.jpg)");
    EXPECT_EQ(dialogs.file_requests[0].filter_index, 1);
    EXPECT_EQ(dialogs.file_requests[0].initial_dir, settings.values().BasePath);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(window->image_file(), path);
    EXPECT_EQ(window->windowTitle(), "Elaboration du barême : page1.bmp");
    EXPECT_TRUE(window->Text_bareme->isEnabled());
    EXPECT_EQ(window->question_area(), (Box{-1, -1, 600, 400}));
    EXPECT_EQ(window->sub_area().left, -1);
    EXPECT_FALSE(window->question_modified());
    // The page at 100%, light grey beyond it; the whole-page rectangle outlined inverted.
    EXPECT_EQ(screen(10, 10), kWhite);
    // save_page draws black rows 0, 50, 100 and so on, so frame row 50 being black shows the page
    // drawn at 100% with no offset.
    EXPECT_EQ(screen(10, 50), kBlack);
    // x 700 lies beyond the 600-pixel width, and the next check's y 500 lies below the 400-pixel
    // height, so both show the grey background.
    EXPECT_EQ(screen(700, 100), kGrey);
    EXPECT_EQ(screen(100, 500), kGrey);
    // Column 600 is one past the last page column. The whole-page outline inverts the grey there:
    // 255 - 192 = 63 on each channel.
    EXPECT_EQ(screen(600, 100), qRgb(63, 63, 63)) << "right edge of the whole-page outline";

    // The next dialog starts in the image's folder with the JPEG filter, kept for the run.
    open_image(save_page(tmp.path() + "/page2.jpg", {600, 400}, "JPEG"));
    // The second request starts in the folder of the image opened before it, tmp.path(), instead
    // of BasePath.
    EXPECT_EQ(dialogs.file_requests[1].initial_dir, tmp.path());
    EXPECT_EQ(dialogs.file_requests[1].filter_index, 1);
    open_image(page("page3.bmp", {600, 400}));
    // Filter index 3 is the JPEG entry of the filter list, chosen because page2.jpg was opened
    // last. The second request still showed index 1, because page1.bmp came before it.
    EXPECT_EQ(dialogs.file_requests[2].filter_index, 3) << "the filter of the JPEG chosen last";
}

// At 50% each frame pixel covers two source pixels. The drag from (10,20) to (110,220) is stored
// as (20,40)-(220,440) in the page, while sel_frame keeps the frame coordinates.
TEST_F(EditorTest, ADragAt50PercentIsStoredInSourcePixels)
{
    open_image(page("page.bmp"));
    choose_zoom("50%");
    drag({10, 20}, {110, 220});
    EXPECT_EQ(window->question_area(), (Box{20, 40, 220, 440}));
    EXPECT_EQ(window->sel_frame(), (Box{10, 20, 110, 220}));
    EXPECT_TRUE(window->question_modified());
    // After a drag, focus moves to the question name box so a name can be typed next.
    EXPECT_TRUE(window->Combo_question->hasFocus());
    // At 50% the black lines fall on frame rows 0, 25, 50 and so on. Row 20 is the outline's top
    // edge over white page, so it is inverted to black; row 21 just inside stays white.
    EXPECT_EQ(screen(60, 20), kBlack) << "the outline inverts the white page";
    EXPECT_EQ(screen(60, 21), kWhite);

    // A drag from the lower-right corner back to the upper-left is stored with left < right and
    // top < bottom.
    drag({110, 220}, {10, 20});
    EXPECT_EQ(window->question_area(), (Box{20, 40, 220, 440})) << "the opposite drag gives the same rectangle";
    EXPECT_TRUE(dialogs.messages.empty());
}

// The size check is on both width and height: x 10 to 14 spans 4 pixels and is refused, while 10
// to 15 spans 5 and is accepted.
TEST_F(EditorTest, ARectangleOf4PixelsIsRefused5Accepted)
{
    open_image(page("page.bmp"));
    drag({110, 110}, {310, 310});
    const Box kept{110, 110, 310, 310};
    ASSERT_EQ(window->question_area(), kept);

    drag({10, 10}, {14, 200});
    EXPECT_EQ(dialogs.texts(), QStringList{"Rectangle de sélection trop petit"});
    EXPECT_EQ(dialogs.messages[0].title, "Attention");
    EXPECT_EQ(dialogs.messages[0].icon, UserDialogs::Icon::Warning);
    EXPECT_EQ(window->question_area(), kept);
    // After a refused drag, the kept rectangle (110,110)-(310,310) is outlined again; frame point
    // (200,110) lies on its top edge, white inverted to black.
    EXPECT_EQ(screen(200, 110), kBlack) << "the stored rectangle is outlined again";
    // The same refusal the other way round: 190 pixels wide but only 4 high. The second warning
    // leaves the area unchanged.
    drag({10, 10}, {200, 14});
    EXPECT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(window->question_area(), kept);

    // A 5 by 5 rectangle is accepted and, at 100%, is stored with the frame's own numbers.
    drag({10, 10}, {15, 15});
    EXPECT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(window->question_area(), (Box{10, 10, 15, 15}));
}

TEST_F(EditorTest, TheMovingCornerStaysOnTheImageAndInsideTheFrame)
{
    // The 300x200 page at 100% is smaller than the frame, so an end point at (900,700) is clamped
    // to the last image column 299 and row 199.
    open_image(page("small.bmp", {300, 200}));
    drag({50, 50}, {900, 700});
    EXPECT_EQ(window->sel_frame(), (Box{50, 50, 299, 199})) << "last image column and row";

    open_image(page("page.bmp"));
    // The 2480x3508 page at 100% is larger than the frame, so the clamp now comes from the frame.
    // The moving corner stops 5 pixels short of the frame's width and height, and past the
    // top-left it stops at (2,2).
    const QSize frame = window->frame_size();
    QTest::mousePress(window->Picture_frame, Qt::LeftButton, {}, at(50, 50));
    QTest::mouseMove(window->Picture_frame, at(frame.width() + 40, frame.height() + 40));
    EXPECT_EQ(window->sel_frame(), (Box{50, 50, frame.width() - 5, frame.height() - 5}));
    QTest::mouseMove(window->Picture_frame, at(-30, -30));
    // While the button is held, sel_frame keeps the start point as left/top and the moving corner
    // as right/bottom, even with right < left. Only the release turns it into (2,2)-(50,50).
    EXPECT_EQ(window->sel_frame(), (Box{50, 50, 2, 2}));
    QTest::mouseRelease(window->Picture_frame, Qt::LeftButton, {}, at(-30, -30));
    EXPECT_EQ(window->sel_frame(), (Box{2, 2, 50, 50}));
}

TEST_F(EditorTest, APressOutsideTheImageOnlyBeeps)
{
    open_image(page("small.bmp", {300, 200}));
    drag({20, 20}, {100, 100});
    const Box kept = window->question_area();
    // Three presses are tried: x 400 right of the 300-wide page, column 0, and row 200 one past
    // the last row. Each counts exactly one beep and leaves the stored area as it was, with no
    // dialog shown.
    for (QPoint p : {QPoint(400, 100), QPoint(0, 50), QPoint(100, 200)}) {
        const int beeps = window->beeps();
        drag(p, {150, 150});
        EXPECT_EQ(window->beeps(), beeps + 1);
        EXPECT_EQ(window->question_area(), kept);
    }
    EXPECT_TRUE(dialogs.messages.empty());
    // Hovering follows the same rule: a forbidden cursor over a refused point, and a cross over a
    // point that starts a drag.
    QTest::mouseMove(window->Picture_frame, at(400, 100));
    EXPECT_EQ(window->Picture_frame->cursor().shape(), Qt::ForbiddenCursor);
    QTest::mouseMove(window->Picture_frame, at(100, 100));
    EXPECT_EQ(window->Picture_frame->cursor().shape(), Qt::CrossCursor);
}

TEST_F(EditorTest, SubQuestionOnAndOff)
{
    open_image(page("page.bmp"));
    choose_zoom("50%");
    drag({10, 20}, {110, 220});
    // Ticking the marker creates a sub-rectangle one frame pixel inside the question's,
    // (11,21)-(109,219). At 50% it is stored doubled as (22,42)-(218,438).
    window->Check_marker->click();
    EXPECT_EQ(window->mark_frame(), (Box{11, 21, 109, 219}));
    EXPECT_EQ(window->sub_area(), (Box{22, 42, 218, 438}));
    EXPECT_EQ(screen(11, 21), kBlack) << "dotted outline drawn";

    // In sub-question mode the left button draws the sub-rectangle, inside the question's.
    drag({30, 40}, {500, 500});
    // The end point (500,500) is clamped to the question's inner edge, giving (30,40)-(109,219),
    // which is stored doubled as (60,80)-(218,438).
    EXPECT_EQ(window->mark_frame(), (Box{30, 40, 109, 219}));
    EXPECT_EQ(window->sub_area(), (Box{60, 80, 218, 438}));
    const int beeps = window->beeps();
    // x 200 lies right of the question rectangle's right edge at 110, so this press beeps instead
    // of starting a sub-rectangle.
    drag({200, 100}, {220, 120});
    EXPECT_EQ(window->beeps(), beeps + 1) << "a press outside the question rectangle";
    QTest::mouseMove(window->Picture_frame, at(200, 100));
    EXPECT_EQ(window->Picture_frame->cursor().shape(), Qt::ForbiddenCursor);

    // Unticking the marker clears both sub-areas to left -1. It also erases the dotted outline,
    // whose left edge ran through (30,41).
    window->Check_marker->click();
    EXPECT_EQ(window->sub_area().left, -1);
    EXPECT_EQ(window->mark_frame().left, -1);
    EXPECT_EQ(screen(30, 41), kWhite) << "the dotted outline is erased";
    // (60,20) is still on the top edge of the question's outline.
    EXPECT_EQ(screen(60, 20), kBlack) << "the question rectangle stays";
}

TEST_F(EditorTest, TheContextMenuShowsAndTogglesTheBoxes)
{
    open_image(page("page.bmp"));
    window->Check_sous_total->setChecked(true);
    // A right press opens the popup menu. Its two checkable actions mirror the subtotal box and
    // the marker box.
    QTest::mousePress(window->Picture_frame, Qt::RightButton, {}, at(100, 100));
    EXPECT_TRUE(window->menu_popup_menu->isVisible());
    EXPECT_TRUE(window->menu_popup[0]->isChecked());
    EXPECT_FALSE(window->menu_popup[1]->isChecked());
    window->menu_popup_menu->hide();
    // Triggering a popup action flips its box. Ticking the marker from the menu creates a
    // sub-area, just as a click on the box does.
    window->menu_popup[0]->trigger();
    EXPECT_FALSE(window->Check_sous_total->isChecked());
    window->menu_popup[1]->trigger();
    EXPECT_TRUE(window->Check_marker->isChecked());
    EXPECT_NE(window->sub_area().left, -1);
}

TEST_F(EditorTest, ZoomKeepsTheScrollPositionAndFitsThePage)
{
    open_image(page("page.bmp"));
    // The horizontal scroll value scales with the zoom. 150 at 100% becomes 300 at 200% and 150
    // again back at 100%, so the same page column stays at the frame's left edge.
    window->HScroll1->setValue(150);
    choose_zoom("200%");
    EXPECT_EQ(window->HScroll1->value(), 300);
    choose_zoom("100%");
    EXPECT_EQ(window->HScroll1->value(), 150);

    open_image(page("wide.bmp", {1000, 400}));
    // With an 853-pixel drawing area, the page-width entry fits the 1000-pixel page at 853 / 1000
    // = 0.853.
    set_frame_inner_width(853);
    choose_zoom("(largeur page)");
    EXPECT_EQ(window->zoom(), 0.853f);
    // Only the fitted zoom shows its percentage, rounded down to 85 here; a fixed entry brings
    // back the bare label.
    EXPECT_EQ(window->Label_zoom->text(), "&Zoom :  85%");
    choose_zoom("50%");
    EXPECT_EQ(window->Label_zoom->text(), "&Zoom");
}

TEST_F(EditorTest, AZoomBeyond32767PixelsIsRefused)
{
    // The page is 16400 pixels wide. 150% gives 24600 and is accepted; 200% would give 32800, past
    // 32767, so it is refused and both the zoom and the list stay at 150%.
    open_image(save_page(tmp.path() + "/long.bmp", {16400, 20}, "BMP"));
    choose_zoom("150%");
    choose_zoom("200%");
    EXPECT_EQ(dialogs.texts(), QStringList{"Zoom impossible : l'image agrandie dépasserait 32767 pixels."});
    EXPECT_EQ(window->zoom(), 1.5f);
    EXPECT_EQ(window->Combo_zoom->currentText(), "150%");
}

TEST_F(EditorTest, ScrollRangesFollowTheZoom)
{
    open_image(page("page.bmp"));
    const QSize frame = window->frame_size();
    choose_zoom("33%");
    // 2480 × 0.33 = 818.4 and 3508 × 0.33 = 1157.64, shown as 818 and 1158. Each scroll maximum is
    // the scaled size less the frame size.
    EXPECT_EQ(window->scaled_size(), QSize(818, 1158));
    EXPECT_EQ(window->VScroll1->maximum(), 1158 - frame.height());
    choose_zoom("200%");
    EXPECT_EQ(window->HScroll1->maximum(), 4960 - frame.width());
    EXPECT_EQ(window->VScroll1->maximum(), 7016 - frame.height());
    // Scrolled, the page moves under the frame: source row 150 (a black line) at frame row 0.
    window->VScroll1->setValue(300);
    EXPECT_EQ(screen(40, 0), kBlack);
    EXPECT_EQ(screen(40, 4), kWhite);
}

TEST_F(EditorTest, ACancelledImageDialogStillResetsTheScrollPositions)
{
    open_image(page("page.bmp"));
    window->HScroll1->setValue(500);
    window->VScroll1->setValue(700);
    // An empty answer cancels the dialog, yet both scroll bars are still set to 0 and no message
    // is shown.
    open_image(QString());
    EXPECT_EQ(window->HScroll1->value(), 0);
    EXPECT_EQ(window->VScroll1->value(), 0);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(EditorTest, AFailedLoadLeavesTheOldImageAndCaption)
{
    const QString good = page("page1.bmp", {600, 400});
    open_image(good);
    const QString caption = window->windowTitle();
    // A .jpg name with text content fails to decode. The critical message joins the path and the
    // reason with CR LF.
    const QString bad = tmp.path() + "/notes.jpg";
    write_bytes(bad, "pas une image");
    open_image(bad);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "problème à l'ouverture du fichier : " + bad
                                            + "\r\nCe fichier n'est pas une image BMP, GIF ou JPEG( 481)");
    EXPECT_EQ(dialogs.messages[0].icon, UserDialogs::Icon::Critical);
    // The caption, file name, image size and drawn page all stay those of page1.bmp.
    EXPECT_EQ(window->windowTitle(), caption);
    EXPECT_EQ(window->image_file(), good);
    EXPECT_EQ(window->Picture_frame->image_size(), QSize(600, 400));
    EXPECT_EQ(screen(10, 50), kBlack);
}

TEST_F(EditorTest, ThePageIsDecodedOnce)
{
    const QString path = page("page.bmp");
    open_image(path);
    // The image file is deleted right after opening. Zooming and scrolling still draw the black
    // line, so they work from the image already in memory.
    QFile::remove(path);
    choose_zoom("200%");
    window->VScroll1->setValue(300);
    EXPECT_EQ(screen(40, 0), kBlack) << "scrolled and zoomed from the image in memory";
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(EditorTest, LayoutFollowsTheWindowWidth)
{
    window->resize(500, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->Combo_zoom->x(), 536);
    EXPECT_EQ(window->Command_ajouter_question->x(), 520);
    window->resize(1200, 700);
    QCoreApplication::processEvents();
    // At 1200 wide, the zoom list sits 4 pixels from the right edge. The frame starts at (4,65)
    // and takes the width less both margins and the vertical scroll bar.
    const int W = window->centralWidget()->width();
    EXPECT_EQ(window->Combo_zoom->x(), W - window->Combo_zoom->width() - 4);
    EXPECT_EQ(window->Picture_frame->geometry(), QRect(4, 65, W - 8 - window->VScroll1->width(), window->frame_size().height()));
    // Even at 20x20 the frame keeps at least one pixel each way.
    window->resize(20, 20);
    QCoreApplication::processEvents();
    EXPECT_GE(window->frame_size().width(), 1);
    EXPECT_GE(window->frame_size().height(), 1);
}

TEST_F(EditorTest, NothingHappensWhileMinimised)
{
    open_image(page("wide.bmp", {1000, 400}));
    choose_zoom("(largeur page)");
    const float fitted = window->zoom();
    const QSize frame = window->frame_size();
    // While minimised, a resize changes neither the frame size nor the fitted zoom. On restore the
    // layout is renewed and the zoom is fitted again from the new inner width.
    window->setWindowState(Qt::WindowMinimized);
    window->resize(700, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->frame_size(), frame);
    EXPECT_EQ(window->zoom(), fitted);
    window->setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    EXPECT_NE(window->frame_size(), frame) << "layout renewed on restore";
    EXPECT_EQ(window->zoom(), page::fitting_zoom(window->Picture_frame->inner_width(), 1000));
}

TEST_F(EditorTest, TabOrderAndAccessKeys)
{
    open_image(page("page.bmp", {600, 400}));
    const QList<QWidget*> order{window->Combo_question, window->Text_bareme, window->Text_comment,
                                window->Check_sous_total, window->Command_ajouter_question, window->Check_marker,
                                window->Combo_zoom, window->Picture_frame};
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    order[0]->setFocus();
    // Tab from the name box visits the eight widgets in this order, with the page frame last.
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(order[i]->hasFocus()) << i;
    }
    // Each label's buddy is its field, so the label's access key moves focus there.
    EXPECT_EQ(window->Label2->buddy(), window->Combo_question);
    EXPECT_EQ(window->Label3->buddy(), window->Text_bareme);
    EXPECT_EQ(window->Label1->buddy(), window->Text_comment);
    EXPECT_EQ(window->Label_zoom->buddy(), window->Combo_zoom);
}

TEST_F(EditorTest, CtrlIOpensAnImage)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    dialogs.file_answers.push_back(page("page1.bmp", {600, 400}));
    QTest::keyClick(window, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(window->image_file(), tmp.path() + "/page1.bmp");
}

// A page with a one-pixel black line every 50 pixels across and down: below 100 % each line
// keeps a pixel of at most 64 grey where it falls on the frame, wherever the page is scrolled.
TEST_F(EditorTest, OnePixelLinesStayBelow100Percent)
{
    // Every 50th row and column is black, so at 33% the lines are 16.5 frame pixels apart; for
    // example, source column 100 falls at int(33.0) = 33.
    QImage grid(2480, 3508, QImage::Format_RGB32);
    grid.fill(Qt::white);
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x)
            if (x % 50 == 0 || y % 50 == 0)
                grid.setPixel(x, y, kBlack);
    const QString path = tmp.path() + "/grid.bmp";
    ASSERT_TRUE(grid.save(path, "BMP"));
    open_image(path);
    const int inner_w = window->Picture_frame->inner_width(), inner_h = window->Picture_frame->inner_height();
    for (const auto& [zoom_text, zoom] : {std::pair{"33%", 0.33}, std::pair{"50%", 0.5}}) {
        choose_zoom(zoom_text);
        for (const bool scrolled : {false, true}) {
            // The page is checked unscrolled and scrolled to the maximum, so the offset changes
            // where each line falls on the frame.
            window->HScroll1->setValue(scrolled ? window->HScroll1->maximum() : 0);
            window->VScroll1->setValue(scrolled ? window->VScroll1->maximum() : 0);
            const int h = window->HScroll1->value(), v = window->VScroll1->value();
            // The darkest grey within one pixel of where a line should fall.
            auto darkest = [&](int at, bool row) {
                int grey = 255;
                for (int d = -1; d <= 1; ++d)
                    grey = std::min(grey, qGray(row ? screen(7, at + d) : screen(at + d, 7)));
                return grey;
            };
            QStringList faint;
            for (int y = 0; y < grid.height(); y += 50)
                if (const int at = int(y * zoom) - v; at >= 1 && at < inner_h - 1 && darkest(at, true) > 64)
                    faint << QString("row %1").arg(y);
            for (int x = 0; x < grid.width(); x += 50)
                if (const int at = int(x * zoom) - h; at >= 1 && at < inner_w - 1 && darkest(at, false) > 64)
                    faint << QString("column %1").arg(x);
            // Every faint line is gathered first, so a failure lists them all at once.
            EXPECT_TRUE(faint.isEmpty()) << zoom_text << (scrolled ? " scrolled: " : ": ")
                                         << faint.join(", ").toStdString();
        }
    }
}

TEST_F(EditorTest, TheWheelScrollsAndCtrlWheelZooms)
{
    open_image(page("page.bmp"));
    auto turn = [this](int notches, Qt::KeyboardModifiers modifiers) {
        const QPointF at(window->Picture_frame->rect().center());
        // One notch is 120 units. A negative y turns the wheel towards the user and moves down the
        // page.
        QWheelEvent wheel(at, window->Picture_frame->mapToGlobal(at), {}, QPoint(0, 120 * notches), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(window->Picture_frame, &wheel);
    };
    const int lines = QApplication::wheelScrollLines();
    turn(-2, Qt::NoModifier); // towards the user: down the page
    // Each notch moves the bar by wheelScrollLines single steps. Two notches down and one back up
    // leave one notch's worth, and Shift sends a notch to the horizontal bar.
    EXPECT_EQ(window->VScroll1->value(), 2 * lines * window->VScroll1->singleStep());
    EXPECT_EQ(window->HScroll1->value(), 0);
    turn(1, Qt::NoModifier);
    EXPECT_EQ(window->VScroll1->value(), lines * window->VScroll1->singleStep());
    turn(-1, Qt::ShiftModifier);
    EXPECT_EQ(window->HScroll1->value(), lines * window->HScroll1->singleStep());
    EXPECT_EQ(window->VScroll1->value(), lines * window->VScroll1->singleStep());

    // With Ctrl, each notch moves one entry in the zoom list: one up from 100% gives 150%, and
    // three down from 150% give 50%.
    turn(1, Qt::ControlModifier);
    EXPECT_EQ(window->Combo_zoom->currentText(), "150%");
    EXPECT_EQ(window->zoom(), 1.5f);
    turn(-3, Qt::ControlModifier);
    EXPECT_EQ(window->Combo_zoom->currentText(), "50%");
    EXPECT_EQ(window->zoom(), 0.5f);
    // Five more notches down stop at the first entry, 33%, with no message.
    turn(-5, Qt::ControlModifier);
    EXPECT_EQ(window->Combo_zoom->currentText(), "33%") << "the first entry stops the wheel";
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(EditorTest, TheZoomListDropsDownAsWideAsItsEntries)
{
    open_image(page("page.bmp"));
    window->Combo_zoom->showPopup();
    QAbstractItemView* list = window->Combo_zoom->view();
    ASSERT_TRUE(list->isVisible());
    // The popup list is at least as wide as its column's size hint, and each row is wide enough
    // for its text in the list's font.
    EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(0));
    for (int i = 0; i < window->Combo_zoom->count(); ++i) {
        const QString text = window->Combo_zoom->itemText(i);
        const int needed = list->fontMetrics().horizontalAdvance(text);
        EXPECT_GE(list->visualRect(list->model()->index(i, 0)).width(), needed) << text.toStdString();
    }
    window->Combo_zoom->hidePopup();
}
