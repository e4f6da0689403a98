/*
 * A frameless splash window holding the icon and three bold, right-aligned labels. It closes on
 * whichever comes first: a two-second single-shot timer, a key that produces text, or a mouse
 * press. On closing, it shows the main menu once and emits menu_shown with that menu. It then
 * deletes itself because of WA_DeleteOnClose.
 */
#include "frm_splash.h"

#include "form_choix_init.h"
#include "settings/settings.h"
#include "windows/common/app_icon.h"
#include "windows/common/widgets_util.h"
#include "version.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

namespace {

QLabel* make_label(QWidget* parent, const QString& text, double points, const QRect& place)
{
    auto* label = new QLabel(text, parent);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    label->setFont(font);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

frmSplash::frmSplash(AppState& state, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), state_(state)
{
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(app_icon());
    setFixedSize(twips(7380), twips(4245));
    // Strong focus lets the splash receive the key presses that close it.
    setFocusPolicy(Qt::StrongFocus);

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setGeometry(8, 8, width() - 16, height() - 16);
    // The frame is inset 8 pixels and lets mouse events through, so a click anywhere reaches
    // mousePressEvent.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* logo = new QLabel(this);
    logo->setPixmap(app_icon().pixmap(96, 96));
    logo->setGeometry(32, 40, 96, 96);

    lblProductName = make_label(this, kAppName, 32.25, {140, 30, 320, 70});
    lblPlatform = make_label(this, QStringLiteral("Windows 95/NT"), 15.75, {140, 110, 320, 36});
    lblVersion = make_label(this, QStringLiteral("Version ") + version_text(), 12, {140, 150, 320, 30});
    center_form(this);

    // The timer is a child of the splash and is deleted with it.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &QWidget::close);
    timer->start(2000);
}

void frmSplash::keyPressEvent(QKeyEvent* event)
{
    // Keys without text, such as Shift or the arrows, leave the splash open.
    if (!event->text().isEmpty())
        close();
}

void frmSplash::mousePressEvent(QMouseEvent*) { close(); }

void frmSplash::closeEvent(QCloseEvent* event)
{
    // If closeEvent runs more than once, only the first run builds and announces a menu.
    if (!closing_) {
        closing_ = true;
        emit menu_shown(show_main_menu(state_));
    }
    event->accept();
}
