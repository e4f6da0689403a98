#include "command_line.h"

#include "windows/common/french_texts.h"

#include "settings/settings.h"
#include "version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

namespace {

const QCommandLineOption kHelp({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Affiche cette aide et quitte."));
const QCommandLineOption kVersion({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Affiche la version et quitte."));

void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("VOXA : barêmes, correction et exploitation des copies d'examen."));
    // Qt's own options are single-dash words (-platform, -reverse): read letters together as one
    // name, so "-reverse" is never taken for -v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(kHelp);
    parser.addOption(kVersion);
    parser.addPositionalArgument(QStringLiteral("fichier"),
                                 QStringLiteral("Un barême (.brm) à ouvrir dans l'éditeur, ou une correction (.mdb) "
                                                "à ouvrir dans la fenêtre de correction."),
                                 QStringLiteral("[fichier]"));
}

void print(const QString& text) { std::fputs(text.toLocal8Bit().constData(), stdout); }

} // namespace

std::optional<int> answer_information_request(int argc, char** argv)
{
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(kAppName);
    QCoreApplication::setApplicationVersion(version_text());
    install_french_translations(core);
    QCommandLineParser parser;
    describe(parser);
    // Options of QApplication are unknown here; read_command_line judges them once it took them out.
    (void)parser.parse(QCoreApplication::arguments());
    if (parser.isSet(kHelp)) {
        print(parser.helpText());
        return 0;
    }
    if (parser.isSet(kVersion)) {
        print(kAppName + u' ' + version_text() + u'\n');
        return 0;
    }
    return std::nullopt;
}

CommandLine read_command_line(const QStringList& arguments)
{
    QCommandLineParser parser;
    describe(parser);
    if (!parser.parse(arguments))
        return {{}, parser.errorText()};
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return {{}, QStringLiteral("Un seul fichier à la fois : ") + files.join(QStringLiteral(", "))};
    if (files.isEmpty())
        return {};
    return {QFileInfo(files.first()).absoluteFilePath(), {}};
}
