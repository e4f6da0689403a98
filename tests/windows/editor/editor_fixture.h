#pragma once
// A barême editor on the offscreen platform, with scripted dialogs and pages in a temporary folder.
#include "windows/editor/form_bareme.h"
#include "windows/editor/name_combo.h"
#include "windows/page/page_view.h"

#include "fixtures.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// A white page with a black line every 50 pixels (BMP: exact colours).
inline QString save_page(const QString& path, QSize size, const char* format = "BMP")
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < size.height(); y += 50)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    EXPECT_TRUE(image.save(path, format));
    return path;
}

class EditorTest : public WindowTest {
protected:
    Form_bareme* window = nullptr;

    void SetUp() override
    {
        window = show_window<Form_bareme>({1000, 800}, settings);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    QString page(const QString& name, QSize size = {2480, 3508}) { return save_page(tmp.path() + u'/' + name, size); }

    // The image-opening command with the dialog answering `path` ("" cancels).
    void open_image(const QString& path)
    {
        dialogs.file_answers.push_back(path);
        window->menu_fichier[0]->trigger();
    }

    void choose_zoom(const QString& text)
    {
        const int index = window->Combo_zoom->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        window->Combo_zoom->setCurrentIndex(index);
        emit window->Combo_zoom->activated(index);
    }

    // A point of the frame's drawing area, in the widget's coordinates.
    QPoint at(int x, int y) const { return QPoint(x, y) + window->Picture_frame->contentsRect().topLeft(); }

    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(window->Picture_frame, Qt::LeftButton, {}, at(from.x(), from.y()));
        QTest::mouseMove(window->Picture_frame, at((from.x() + to.x()) / 2, (from.y() + to.y()) / 2));
        QTest::mouseMove(window->Picture_frame, at(to.x(), to.y()));
        QTest::mouseRelease(window->Picture_frame, Qt::LeftButton, {}, at(to.x(), to.y()));
    }

    // Resizes the window so that the page frame's drawing area is `width` pixels wide.
    void set_frame_inner_width(int width)
    {
        window->resize(window->width() + width - window->Picture_frame->inner_width(), window->height());
        QCoreApplication::processEvents();
        ASSERT_EQ(window->Picture_frame->inner_width(), width);
    }

    void type(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        for (QChar c : text) {
            if (c.unicode() < 128) {
                QTest::keyClick(box, char(c.unicode()));
                continue;
            }
            // Letters the test keyboard does not have arrive as their text.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
        }
    }

    // Types the fields of a question and clicks "&Ajouter (Modifier)".
    void add_question(const QString& name, const QString& marks, const QString& comment = {}, bool subtotal = false)
    {
        type(window->Combo_question->lineEdit(), name);
        type(window->Text_bareme, marks);
        type(window->Text_comment, comment);
        window->Check_sous_total->setChecked(subtotal);
        QTest::mouseClick(window->Command_ajouter_question, Qt::LeftButton);
    }

    QStringList names() const
    {
        QStringList list;
        for (int i = 0; i < window->Combo_question->count(); ++i)
            list << window->Combo_question->itemText(i);
        return list;
    }

    QStringList model_names() const
    {
        QStringList list;
        for (int i = 0; i < window->bareme().count(); ++i)
            list << window->bareme().get(i).Etiquette;
        return list;
    }

    QRgb screen(int x, int y) const { return window->Picture_frame->screen().pixel(x, y); }
};

namespace page {
inline void PrintTo(const Box& b, std::ostream* os)
{
    *os << '(' << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << ')';
}
} // namespace page
