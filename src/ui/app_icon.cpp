/*
 * Paints the icon on the first call into a transparent 64-pixel pixmap, as a filled rounded square
 * with a bold white letter centred on it; the function-local static hands that same icon to every
 * later call.
 */
#include "app_icon.h"

#include <QPainter>
#include <QPixmap>

QIcon app_icon()
{
    static const QIcon icon = [] {
        QPixmap pixmap(64, 64);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0x2b, 0x57, 0x9a));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(2, 2, 60, 60, 10, 10);
        painter.setPen(Qt::white);
        QFont font(QStringLiteral("Sans Serif"), 34, QFont::Bold);
        painter.setFont(font);
        painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("V"));
        return QIcon(pixmap);
    }();
    return icon;
}
