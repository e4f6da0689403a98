// Prints the MIME type Qt gives each file named on the command line, one "name<TAB>type" a line.
// A process of its own: Qt reads the MIME directories once, from XDG_DATA_DIRS at first use.
#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeDatabase>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QMimeDatabase mime;
    for (const QString& file : QCoreApplication::arguments().mid(1))
        std::printf("%s\t%s\n", qPrintable(QFileInfo(file).fileName()), qPrintable(mime.mimeTypeForFile(file).name()));
    return 0;
}
