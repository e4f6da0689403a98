#include "server_address.h"

#include <QUrl>
#include <QUrlQuery>

namespace {
const QString kScheme = QStringLiteral("postgresql");
}

QString ServerAddress::url() const
{
    // A socket folder is a path: its slashes are escaped so the host stays one part.
    const QString host_part = host.startsWith(u'/') ? QString::fromLatin1(QUrl::toPercentEncoding(host)) : host;
    QString text = kScheme + QStringLiteral("://") + QString::fromLatin1(QUrl::toPercentEncoding(user)) + u'@' + host_part
                   + u':' + QString::number(port) + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(database));
    QStringList query;
    if (!exam.isEmpty())
        query << QStringLiteral("exam=") + QString::fromLatin1(QUrl::toPercentEncoding(exam));
    if (!sslmode.isEmpty())
        query << QStringLiteral("sslmode=") + sslmode;
    if (!query.isEmpty())
        text += u'?' + query.join(u'&');
    return text;
}

const QStringList& ServerAddress::sslmodes()
{
    static const QStringList modes{QStringLiteral("verify-full"), QStringLiteral("require"), QStringLiteral("prefer")};
    return modes;
}

QString ServerAddress::effective_sslmode() const
{
    if (!sslmode.isEmpty())
        return sslmode;
    // Local means a socket folder, "localhost" in any case, or a loopback address.
    const bool local = host.startsWith(u'/') || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
                       || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1");
    return local ? QStringLiteral("prefer") : QStringLiteral("verify-full");
}

bool ServerAddress::is_url(const QString& text) { return text.startsWith(kScheme + QStringLiteral("://")); }

std::optional<ServerAddress> ServerAddress::parse(const QString& url)
{
    if (!is_url(url))
        return std::nullopt;
    // Taken apart by hand: QUrl would refuse a host that is an escaped socket folder.
    const QString rest = url.mid(kScheme.size() + 3);
    const qsizetype at = rest.indexOf(u'@');
    const qsizetype slash = rest.indexOf(u'/', at + 1);
    // at <= 0 rejects an empty user as well as a missing '@'.
    if (at <= 0 || slash < 0)
        return std::nullopt;
    ServerAddress address;
    address.user = QUrl::fromPercentEncoding(rest.left(at).toLatin1());
    const QString host_port = rest.mid(at + 1, slash - at - 1);
    // The last colon is taken, so "::1:5432" gives host "::1" and port 5432. Without a colon the
    // port stays 5432.
    const qsizetype colon = host_port.lastIndexOf(u':');
    address.host = QUrl::fromPercentEncoding((colon < 0 ? host_port : host_port.left(colon)).toLatin1());
    if (colon >= 0) {
        bool ok = false;
        address.port = host_port.mid(colon + 1).toInt(&ok);
        // Only ports 1 to 65535 pass.
        if (!ok || address.port <= 0 || address.port > 65535)
            return std::nullopt;
    }
    QString path = rest.mid(slash + 1);
    const qsizetype question = path.indexOf(u'?');
    if (question >= 0) {
        const QUrlQuery query(path.mid(question + 1));
        address.exam = query.queryItemValue(QStringLiteral("exam"), QUrl::FullyDecoded);
        // Another mode (disable, allow…) is not offered: the default by host stands.
        const QString mode = query.queryItemValue(QStringLiteral("sslmode"));
        // The mode is compared as written; any other value leaves sslmode empty.
        if (sslmodes().contains(mode))
            address.sslmode = mode;
        path = path.left(question);
    }
    address.database = QUrl::fromPercentEncoding(path.toLatin1());
    if (address.host.isEmpty() || address.user.isEmpty() || address.database.isEmpty())
        return std::nullopt;
    return address;
}
