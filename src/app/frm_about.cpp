/*
 * An about box showing the icon, title, version, description, OK and a system information button.
 * A hidden label holds a picture of a marked copy, drawn in code. The dialog filters both labels'
 * mouse events. A double-click on the icon grows it onto the picture's rectangle and then shows
 * the picture. A click on the picture hides it and brings the icon back at its own place. The
 * system information button starts the first known system information program found on the PATH.
 */
#include "frm_about.h"

#include "settings/settings.h"
#include "windows/common/app_icon.h"
#include "windows/common/widgets_util.h"
#include "util/user_dialogs.h"
#include "version.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>

namespace {

// A marked copy: the hidden picture of the box.
QPixmap copy_picture(QSize size)
{
    // Paints a cream page with ruled lines every 12 pixels from y = 24 to 8 pixels above the
    // bottom, a two-stroke red tick at top right and a right-aligned "18/20" near the bottom. For
    // a height of 200, the lines fall at 24, 36, …, 180.
    QPixmap pixmap(size);
    pixmap.fill(QColor(0xf4, 0xf1, 0xe8));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x9a, 0xb0, 0xd0));
    for (int y = 24; y < size.height() - 8; y += 12)
        painter.drawLine(8, y, size.width() - 8, y);
    painter.setPen(QPen(QColor(0xc0, 0x20, 0x20), 3));
    painter.drawLine(size.width() - 40, 40, size.width() - 30, 52);
    painter.drawLine(size.width() - 30, 52, size.width() - 12, 22);
    painter.setFont(QFont(QStringLiteral("Serif"), 14, QFont::Bold));
    painter.drawText(QRect(0, size.height() - 40, size.width() - 10, 30), Qt::AlignRight, QStringLiteral("18/20"));
    return pixmap;
}

// Makes a one-pixel horizontal line by filling a frame's background with the colour, from 120 to
// 5680 twips across.
QFrame* etched_line(QWidget* parent, int top, QColor color)
{
    auto* line = new QFrame(parent);
    line->setGeometry(twips(120), top, twips(5680) - twips(120), 1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, color);
    line->setPalette(palette);
    return line;
}

} // namespace

frmAbout::frmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("À propos de ") + kAppName);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(twips(5730), twips(3600));
    QFont small = font();
    small.setPointSizeF(7.5); // the captions must fit the original button widths
    setFont(small);

    ImageIcon = new QLabel(this);
    ImageIcon->setGeometry(in_pixels(240, 240, 480, 480));
    ImageIcon->setPixmap(app_icon().pixmap(64, 64));
    ImageIcon->setScaledContents(true);
    ImageIcon->installEventFilter(this);
    ImagePhoto = new QLabel(this);
    ImagePhoto->setGeometry(in_pixels(2100, 300, 1680, 2025));
    // The picture is drawn at the label's size, after setGeometry, so it fits without scaling.
    ImagePhoto->setPixmap(copy_picture(ImagePhoto->size()));
    ImagePhoto->hide();
    ImagePhoto->installEventFilter(this);

    lblTitle = new QLabel(kAppName, this);
    lblTitle->setGeometry(in_pixels(1050, 240, 3885, 480));
    QFont title = font();
    title.setPointSizeF(16);
    title.setBold(true);
    lblTitle->setFont(title);
    lblVersion = new QLabel(QStringLiteral("Version ") + version_text(), this);
    lblVersion->setGeometry(in_pixels(1050, 780, 3885, 225));
    lblDescription = new QLabel(QStringLiteral("Barêmes, correction des copies au clavier et exploitation des notes "
                                               "d'un devoir."), this);
    lblDescription->setGeometry(in_pixels(960, 1140, 3885, 1170));
    lblDescription->setWordWrap(true);
    lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Two lines on adjacent rows, a Mid-coloured one above a white one, give an etched groove.
    etched_line(this, twips(2400), palette().color(QPalette::Mid));
    etched_line(this, twips(2400) + 1, Qt::white);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setGeometry(in_pixels(4245, 2520, 1260, 345));
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(QStringLiteral("&Infos système..."), this);
    cmdSysInfo->setGeometry(in_pixels(4260, 3120, 1245, 345));
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, [] { StartSysInfo(); });
    center_form(this);
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ImageIcon && event->type() == QEvent::MouseButtonDblClick) {
        reveal_photo();
        // Returning true consumes the double-click so the label does nothing else with it.
        return true;
    }
    if (watched == ImagePhoto && event->type() == QEvent::MouseButtonPress) {
        hide_photo();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmAbout::reveal_photo()
{
    const QRect icon = ImageIcon->geometry();
    const QRect photo = ImagePhoto->geometry();
    // Linear steps with integer division; step 10 lands exactly on the picture's rectangle. For
    // icon x = 16 and picture x = 140, step 1 gives 16 + 124 / 10 = 28 and step 5 gives 78.
    for (int i = 1; i <= 10; ++i) {
        auto step = [i](int from, int to) { return from + (to - from) * i / 10; };
        ImageIcon->setGeometry(step(icon.x(), photo.x()), step(icon.y(), photo.y()), step(icon.width(), photo.width()),
                               step(icon.height(), photo.height()));
        // The loop does not return to the event loop, so repaint() forces each step to paint at
        // once. There is no pause between steps, so the speed depends on painting.
        ImageIcon->repaint();
    }
    ImagePhoto->show();
    ImagePhoto->raise();
    ImageIcon->hide();
    // The icon takes back its own geometry while hidden, so hide_photo shows it in its usual
    // place.
    ImageIcon->setGeometry(icon);
}

void frmAbout::hide_photo()
{
    ImagePhoto->hide();
    ImageIcon->show();
}

void StartSysInfo()
{
    // Each name found on the PATH is tried in turn; if one fails to start, the next is tried. The
    // message appears only when none starts.
    for (const char* name : {"hardinfo2", "hardinfo", "kinfocenter", "gnome-system-monitor", "xfce4-taskmanager"}) {
        const QString program = QStandardPaths::findExecutable(QLatin1String(name));
        if (!program.isEmpty() && dialogs().start_program(program))
            return;
    }
    inform(QStringLiteral("Les informations système ne sont pas disponibles actuellement"), UserDialogs::Icon::None);
}
