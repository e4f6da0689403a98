// The editor window: its controls, menus, tab order, keys and layout.
#include "form_bareme.h"

#include "editor/editor_rules.h"
#include "name_combo.h"
#include "windows/common/app_icon.h"
#include "windows/page/page_view.h"
#include "windows/common/recent_files_menu.h"
#include "settings/settings.h"
#include "util/numbers.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

namespace {

// Works on a copy, so the font passed in, usually the window's, is left as it was.
QFont sized(QFont font, double points, bool bold)
{
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Sets the geometry in pixels and hands back the same pointer with its own type, so a widget is
// made, placed and kept in one expression.
template <class W>
W* place(W* widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, width, height);
    return widget;
}

bool is_enter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

} // namespace

// The order matters: build_menus ties popup entries to checkboxes made by build_controls, and the
// tab order needs every control to exist.
Form_bareme::Form_bareme(Settings& settings, QWidget* parent) : StageWindow(parent), settings_(settings)
{
    setObjectName(QStringLiteral("Form_bareme"));
    setWindowTitle(QStringLiteral("Elaboration du barême"));
    setWindowIcon(app_icon());
    setFont(sized(font(), 9.75, true));
    build_controls();
    build_menus();
    set_tab_order();
    resize(800, 600);
    // Load
    loading_ = true;
    // new_bareme starts the window empty, with fields cleared and disabled and the zoom list
    // filled; loading_ stays true across it and the first recent-file refresh.
    new_bareme();
    refresh_FileMenu();
    loading_ = false;
}

Form_bareme::~Form_bareme() = default;

// Controls get fixed pixel positions here; resize_frame later moves the right-hand ones and sizes
// the page frame and scroll bars from the area's size.
void Form_bareme::build_controls()
{
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("area"));
    setCentralWidget(area);
    const QFont small = sized(font(), 8.25, false);
    // Each label sits in the central area with the small font; callers that need another font set
    // it afterwards.
    auto label = [&](const QString& text, QRect r, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
        auto* l = place(new QLabel(text, area), r.x(), r.y(), r.width(), r.height());
        l->setFont(small);
        l->setAlignment(align);
        return l;
    };
    Label4 = label(QStringLiteral("Total :"), {0, 0, 49, 20}, Qt::AlignRight | Qt::AlignVCenter);
    Label4->setFont(sized(font(), 12, false));
    Label_total = label({}, {56, 0, 73, 20}, Qt::AlignCenter);
    Label_total->setFont(font());
    Label_total->setFrameShape(QFrame::Box);
    Label5 = label(QStringLiteral("Sous-totaux :"), {136, 3, 81, 17}, Qt::AlignRight | Qt::AlignVCenter);
    Label5->setFont(sized(font(), 9.75, false));
    Label_ss_totaux = label({}, {220, 0, 225, 20});
    Label_ss_totaux->setFont(font());
    Label_ss_totaux->setFrameShape(QFrame::Box);
    Label_zoom = label(QStringLiteral("&Zoom :"), {456, 4, 77, 13}, Qt::AlignRight | Qt::AlignVCenter);
    Combo_zoom = place(new QComboBox(area), 536, 0, 89, 21);
    Combo_zoom->setFont(small);
    Label2 = label(QStringLiteral("&N° question"), {12, 24, 73, 17}, Qt::AlignCenter);
    Label3 = label(QStringLiteral("&Barême"), {88, 24, 73, 17}, Qt::AlignCenter);
    Label1 = label(QStringLiteral("Note de &correction : "), {168, 24, 101, 17});
    Check_sous_total = place(new QCheckBox(QStringLiteral("&Sous-total"), area), 428, 24, 85, 13);
    Command_ajouter_question = place(new QPushButton(QStringLiteral("&Ajouter (Modifier)"), area), 520, 28, 105, 33);
    Combo_question = place(new NameCombo(area), 8, 40, 81, 21);
    Combo_question->setObjectName(QStringLiteral("Combo_question"));
    Text_bareme = place(new QLineEdit(area), 88, 40, 73, 21);
    Text_comment = place(new QLineEdit(QStringLiteral("Commentaire sur la question..."), area), 164, 40, 257, 21);
    Check_marker = place(new QCheckBox(QStringLiteral("s&ous-question"), area), 428, 44, 85, 17);
    for (QWidget* w : std::initializer_list<QWidget*>{Check_sous_total, Command_ajouter_question, Combo_question,
                                                      Text_bareme, Text_comment, Check_marker})
        w->setFont(small);
    // Not auto-default, so focus on the button does not make it the default; Enter in the fields
    // is handled by filter_field_key.
    Command_ajouter_question->setAutoDefault(false);
    Label_zoom->setBuddy(Combo_zoom);
    Label2->setBuddy(Combo_question);
    Label3->setBuddy(Text_bareme);
    Label1->setBuddy(Text_comment);
    // A caption wider in this font than in the original layout keeps its whole text.
    for (QWidget* w : std::initializer_list<QWidget*>{Label5, Label1, Check_sous_total, Check_marker, Command_ajouter_question})
        w->resize(max_of(w->width(), w->sizeHint().width()), w->height());
    // Keeps Label5 right-aligned 3 pixels left of the sub-total box: with the box at 220 and
    // Label5 95 wide, Label5 moves to 122.
    Label5->move(Label_ss_totaux->x() - 3 - Label5->width(), Label5->y());
    Label1->move(Text_comment->x() + 4, Label1->y());
    Picture_frame = new PageView(area);
    // The bars take the style's scroll bar thickness; their length of 100 holds only until
    // resize_frame lays them out.
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    HScroll1 = new QScrollBar(Qt::Horizontal, area);
    HScroll1->resize(100, extent);
    VScroll1 = new QScrollBar(Qt::Vertical, area);
    VScroll1->resize(extent, 100);

    // activated fires on the user's choice, not on index changes made by code.
    connect(Combo_zoom, &QComboBox::activated, this, [this] { on_zoom_choice(); });
    for (QScrollBar* bar : {HScroll1, VScroll1})
        connect(bar, &QScrollBar::valueChanged, this, [this] { copy_image(); });
    connect(Picture_frame, &PageView::pressed, this, &Form_bareme::on_press);
    connect(Picture_frame, &PageView::moved, this, &Form_bareme::on_move);
    connect(Picture_frame, &PageView::released, this, &Form_bareme::on_release);
    connect(Picture_frame, &PageView::wheeled, this, &Form_bareme::on_wheel);
    connect(Check_marker, &QCheckBox::toggled, this, [this] { on_check_marker(); });
    // Changes to the sub-total box, the mark and the comment only mark the question modified;
    // storing waits for the button or Enter.
    connect(Check_sous_total, &QCheckBox::toggled, this, [this] { mark_modified(); });
    // Each keystroke in the name box reaches on_name_changed, while only a choice from the list
    // reaches on_question_chosen.
    connect(Combo_question, &QComboBox::editTextChanged, this, [this] { on_name_changed(); });
    connect(Combo_question, &QComboBox::activated, this, [this] { on_question_chosen(); });
    connect(Combo_question, &NameCombo::dropping_down, this, &Form_bareme::on_dropping_down);
    connect(Text_bareme, &QLineEdit::textChanged, this, [this] { mark_modified(); });
    connect(Text_comment, &QLineEdit::textChanged, this, [this] { mark_modified(); });
    connect(Command_ajouter_question, &QPushButton::clicked, this, &Form_bareme::store_question);
    // The area's filter only watches Resize, which lays the window out again; the field filters
    // handle focus and keys.
    area->installEventFilter(this);
    // The combo's own line edit is filtered too, since focus and typed keys reach it rather than
    // the combo.
    for (QObject* field : std::initializer_list<QObject*>{Combo_question, Combo_question->lineEdit(), Text_bareme,
                                                         Text_comment, Check_sous_total})
        field->installEventFilter(this);
}

// Each action is kept in its menu's map under an index: 0 image, 10 separator, 11 to 14 barême
// files, 20 separator, 21 to 25 recent entries, 100 separator, 101 quit.
void Form_bareme::build_menus()
{
    auto add = [this](QMenu* menu, QMap<int, QAction*>& entries, int index, const QString& caption, const QString& keys = {}) {
        QAction* action = menu->addAction(caption);
        if (!keys.isEmpty())
            action->setShortcut(QKeySequence(keys));
        entries.insert(index, action);
        return action;
    };
    menu_fichier_menu = menuBar()->addMenu(QStringLiteral("&Fichier"));
    add(menu_fichier_menu, menu_fichier, 0, QStringLiteral("Ouvrir une &Image..."), QStringLiteral("Ctrl+I"));
    menu_fichier.insert(10, menu_fichier_menu->addSeparator());
    add(menu_fichier_menu, menu_fichier, 11, QStringLiteral("&Nouveau barême"), QStringLiteral("Ctrl+N"));
    add(menu_fichier_menu, menu_fichier, 12, QStringLiteral("&Ouvrir un barême..."), QStringLiteral("Ctrl+O"));
    add(menu_fichier_menu, menu_fichier, 13, QStringLiteral("&Sauver le barême"), QStringLiteral("Ctrl+S"));
    add(menu_fichier_menu, menu_fichier, 14, QStringLiteral("Sauver le barême so&us..."));
    menu_fichier.insert(20, menu_fichier_menu->addSeparator());
    menu_fichier.insert(100, menu_fichier_menu->addSeparator());
    add(menu_fichier_menu, menu_fichier, 101, QStringLiteral("&Quitter"), QStringLiteral("Ctrl+Q"));
    // The recent entries go at 20 + n, that is 21 to 25, inserted before the separator at 100, and
    // are read from the RecentBareme list.
    recent_ = new RecentFilesMenu(menu_fichier_menu, menu_fichier, 20, menu_fichier[100], RecentBareme, settings_);
    // A chosen recent file goes straight to load_bareme, which still asks first when the barême is
    // modified.
    connect(recent_, &RecentFilesMenu::chosen, this, [this](const QString& path) { load_bareme(path); });
    // Only actions present now are routed to on_menu_fichier; recent entries are made later by
    // refresh and reach load_bareme through chosen instead.
    for (auto it = menu_fichier.begin(); it != menu_fichier.end(); ++it)
        if (!it.value()->isSeparator())
            connect(it.value(), &QAction::triggered, this, [this, index = it.key()] { on_menu_fichier(index); });

    menu_question_menu = menuBar()->addMenu(QStringLiteral("Questions"));
    QAction* remove = add(menu_question_menu, menu_question, 0, QStringLiteral("&Supprimer la question"), QStringLiteral("Ctrl+X"));
    // With a window context Ctrl+X works from any control, while eventFilter keeps the text boxes
    // from taking it as cut.
    remove->setShortcutContext(Qt::WindowShortcut);
    connect(remove, &QAction::triggered, this, &Form_bareme::delete_question);

    // Shown only as the page frame's context menu.
    menu_popup_menu = new QMenu(QStringLiteral("popup"), this);
    // Entry 0 mirrors the sub-total box and entry 1 the sub-question box; toggling the box lets
    // its own toggled handler do the work.
    for (int i : {0, 1}) {
        QAction* entry = add(menu_popup_menu, menu_popup, i, i == 0 ? QStringLiteral("sous-total") : QStringLiteral("sous-question"));
        entry->setCheckable(true);
        QCheckBox* box = i == 0 ? Check_sous_total : Check_marker;
        connect(entry, &QAction::triggered, this, [box] { box->setChecked(!box->isChecked()); });
    }
}

// Each control is chained after the one before it, so Tab runs from the name box through the
// fields to the zoom list, the page and the bars.
void Form_bareme::set_tab_order()
{
    const QList<QWidget*> order{Combo_question, Text_bareme, Text_comment, Check_sous_total, Command_ajouter_question,
                                Check_marker, Combo_zoom, Picture_frame, HScroll1, VScroll1};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void Form_bareme::set_fields_enabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{Check_marker, Check_sous_total, Combo_zoom, Text_bareme,
                                                      Text_comment, Command_ajouter_question, Combo_question})
        w->setEnabled(enabled);
}

// Right-hand controls hug the right edge but never go left of their designed places; at W 800 the
// 89-wide zoom list goes to max(536, 707) = 707, and its 77-wide label to 628.
void Form_bareme::resize_frame(bool reset)
{
    const QWidget* area = centralWidget();
    const int W = area->width(), H = area->height();
    Combo_zoom->move(max_of(536, W - Combo_zoom->width() - 4), Combo_zoom->y());
    Label_zoom->move(Combo_zoom->x() - Label_zoom->width() - 2, Label_zoom->y());
    // The sub-totals box fills the gap up to the zoom label: 628 - 2 - 220 = 406 at W 800.
    Label_ss_totaux->resize(Label_zoom->x() - 2 - Label_ss_totaux->x(), Label_ss_totaux->height());
    const bool fits = Label_ss_totaux->fontMetrics().horizontalAdvance(Label_ss_totaux->text()) <= Label_ss_totaux->width();
    Label_ss_totaux->setToolTip(fits ? QString() : Label_ss_totaux->text());
    // The button goes to max(520, W - width - 4), 691 at W 800, and the two checkboxes stand 4
    // pixels left of it.
    Command_ajouter_question->move(max_of(520, W - Command_ajouter_question->width() - 4), Command_ajouter_question->y());
    Check_marker->move(Command_ajouter_question->x() - 4 - Check_marker->width(), Check_marker->y());
    Check_sous_total->move(Check_marker->x(), Check_sous_total->y());
    Text_comment->resize(Command_ajouter_question->x() - Text_comment->x() - Check_marker->width() - 8, Text_comment->height());
    // The frame width leaves 4-pixel margins and room for the vertical bar, and is never below 1,
    // so a tiny window still gives a valid size.
    frame_width_ = max_of(W - 8 - VScroll1->width(), 1);
    // B is the bottom of the name box, 40 + 21 = 61, so the frame starts at 65.
    const int B = Combo_question->y() + Combo_question->height();
    frame_height_ = max_of(H - B - HScroll1->height() - 4, 1);
    Picture_frame->setGeometry(4, B + 4, frame_width_, frame_height_);
    HScroll1->setGeometry(4, B + 4 + frame_height_, frame_width_, HScroll1->height());
    VScroll1->setGeometry(W - VScroll1->width() - 4, B + 4, VScroll1->width(), frame_height_);
    tune_scrollbars(reset);
}

// Resizes while minimized are skipped, and changeEvent catches up on them later; the zoom choice
// is applied again for the new frame size.
void Form_bareme::on_area_resized()
{
    if (isMinimized())
        return;
    resize_frame(false);
    on_zoom_choice();
}

void Form_bareme::changeEvent(QEvent* event)
{
    StageWindow::changeEvent(event);
    // Only a return from minimized calls for the layout again.
    if (event->type() == QEvent::WindowStateChange && !isMinimized()
        && static_cast<QWindowStateChangeEvent*>(event)->oldState().testFlag(Qt::WindowMinimized))
        on_area_resized();
}

bool Form_bareme::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == centralWidget()) {
        if (event->type() == QEvent::Resize)
            on_area_resized();
        return false;
    }
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Ctrl+X deletes the question everywhere, in place of the text boxes' cut.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_X && key->modifiers() == Qt::ControlModifier) {
            // Ignoring the override keeps the field from claiming Ctrl+X, so it fires the window's
            // delete shortcut; returning true keeps the field from seeing the event.
            event->ignore();
            return true;
        }
        return false;
    }
    case QEvent::FocusIn: {
        // The box's own focus handling runs first; then the text is selected as the field wants.
        static_cast<QObject*>(watched)->event(event);
        // The name box puts its cursor at the end without selecting; the barême and comment boxes
        // select their whole text.
        if (watched == Combo_question->lineEdit())
            Combo_question->lineEdit()->setCursorPosition(int(Combo_question->currentText().size()));
        else if (watched == Text_bareme || watched == Text_comment)
            static_cast<QLineEdit*>(watched)->selectAll();
        return true;
    }
    case QEvent::KeyPress:
        return filter_field_key(watched, static_cast<QKeyEvent*>(event));
    default:
        return false;
    }
}

// Ctrl+Down and Ctrl+Up in the barême or comment box step 1 or -1 through navigate_from_textbox;
// Enter moves from name to barême to comment, and stores from the comment or sub-total box.
bool Form_bareme::filter_field_key(QObject* watched, QKeyEvent* key)
{
    const bool ctrl = key->modifiers().testFlag(Qt::ControlModifier);
    if ((watched == Text_bareme || watched == Text_comment) && ctrl
        && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
        navigate_from_textbox(static_cast<QLineEdit*>(watched), key->key() == Qt::Key_Down ? 1 : -1);
        return true;
    }
    if (!is_enter(key))
        return false;
    if (watched == Combo_question || watched == Combo_question->lineEdit()) {
        Text_bareme->setFocus();
        Text_bareme->selectAll();
    } else if (watched == Text_bareme && !Text_comment->text().isEmpty()) {
        Text_comment->setFocus();
        Text_comment->selectAll();
    } else if (watched == Text_bareme || watched == Text_comment || watched == Check_sous_total) {
        store_question();
    } else {
        return false;
    }
    return true;
}
