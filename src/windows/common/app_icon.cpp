#include "app_icon.h"

QIcon app_icon()
{
    // The installed icon's own pictures (packaging/icons), built into the program.
    static const QIcon icon = [] {
        QIcon sizes;
        for (int size : {16, 32, 48, 64, 128, 256})
            sizes.addFile(QStringLiteral(":/icons/%1x%1/" VOXA_APP_ID ".png").arg(size), QSize(size, size));
        return sizes;
    }();
    return icon;
}
