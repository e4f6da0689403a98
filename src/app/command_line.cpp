/*
 * Reads the program's command line in two passes. answer_information_request runs first with a
 * bare QCoreApplication: it answers --help and --version, and when a sheet command is asked for,
 * it hands over to answer_sheet_request, which runs the command with an offscreen Gui application
 * and returns its exit code. Otherwise it returns no value, so the windowed program can start, and
 * read_command_line later checks the remaining arguments for the one file to open. describe
 * declares the same options on every parser, so each pass recognises all of them and only judges
 * the ones that concern it.
 */
#include "command_line.h"

#include "windows/common/french_texts.h"

#include "settings/settings.h"
#include "sheet_commands.h"
#include "sheets/answer_sheets.h"
#include "util/error_numbers.h"
#include "version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <vector>

namespace {

const QCommandLineOption kHelp({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Affiche cette aide et quitte."));
const QCommandLineOption kVersion({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Affiche la version et quitte."));
const QCommandLineOption kPrintCopies(QStringLiteral("imprimer-copies"),
                                      QStringLiteral("Imprime sans fenêtre les copies-réponses de la correction dans le PDF "
                                                     "nommé par -o : une copie par candidat, dans l'ordre de la correction."),
                                      QStringLiteral("correction.mdb"));
// The value is checked against sheets::kMaxBlankCopies in read_sheet_command, not here.
const QCommandLineOption kCopies(QStringLiteral("copies"),
                                 QStringLiteral("Avec --imprimer-copies : N copies vierges (1 à 2000), numérotées après "
                                                "celles déjà imprimées, au lieu d'une copie par candidat."),
                                 QStringLiteral("N"));
// A single -o serves both commands; its meaning depends on which command is set.
const QCommandLineOption kOutput(QStringLiteral("o"),
                                 QStringLiteral("Avec --imprimer-copies : le PDF à écrire. Avec --exporter-copies : le dossier "
                                                "des copies corrigées (un PDF par candidat), ou un fichier .pdf pour toute "
                                                "la classe."),
                                 QStringLiteral("copies.pdf"));
const QCommandLineOption kImportScans(QStringLiteral("importer-scans"),
                                      QStringLiteral("Importe sans fenêtre les pages scannées (PDF, TIFF ou dossier "
                                                     "d'images JPEG/PNG) dans la correction, chacune sous sa copie ; la "
                                                     "dernière ligne les compte. Sortie : 0 tout est classé, 3 des pages "
                                                     "sont à revoir, 2 erreur."),
                                      QStringLiteral("correction.mdb"));
const QCommandLineOption kExportCopies(QStringLiteral("exporter-copies"),
                                       QStringLiteral("Écrit sans fenêtre les copies corrigées dans le dossier nommé par -o : "
                                                      "pour chaque candidat, ses pages scannées avec la note de chaque question "
                                                      "en rouge, et en page 1 le total, la minoration et la moyenne de la classe. "
                                                      "Sortie : 0 toutes écrites, 3 des candidats sans page scannée, 2 erreur."),
                                       QStringLiteral("correction.mdb"));
const QCommandLineOption kComments(QStringLiteral("commentaires"),
                                   QStringLiteral("Avec --exporter-copies : le commentaire du barême de chaque question sous sa note."));

void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("VOXA : barêmes, correction et exploitation des copies d'examen."));
    // Qt's own options are single-dash words (-platform, -reverse): read letters together as one
    // name, so "-reverse" is never taken for -v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(kHelp);
    parser.addOption(kVersion);
    parser.addOption(kPrintCopies);
    parser.addOption(kCopies);
    parser.addOption(kOutput);
    parser.addOption(kImportScans);
    parser.addOption(kExportCopies);
    parser.addOption(kComments);
    parser.addPositionalArgument(QStringLiteral("fichier"),
                                 QStringLiteral("Un barême (.brm) à ouvrir dans l'éditeur, ou une correction (.mdb) "
                                                "à ouvrir dans la fenêtre de correction ; avec --importer-scans, le "
                                                "fichier scanné."),
                                 QStringLiteral("[fichier]"));
}

// print adds no newline of its own, while print_error ends each message with one; both encode the
// text in the local 8-bit encoding.
void print(const QString& text) { std::fputs(text.toLocal8Bit().constData(), stdout); }
void print_error(const QString& text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); }

// Any one of the three commands sends the run down the path without a window.
bool asks_for_sheets(const QCommandLineParser& parser)
{
    return parser.isSet(kPrintCopies) || parser.isSet(kImportScans) || parser.isSet(kExportCopies);
}

// -o names the folder of one PDF per candidate, or a .pdf for the whole class.
Result<SheetCommand> read_export_command(const QCommandLineParser& parser)
{
    // Every refusal carries kTypeMismatch, with the message as its description.
    auto refused = [](const QString& text) { return Error{error_number::kTypeMismatch, text, {}}; };
    SheetCommand command;
    command.kind = SheetCommand::kReturn;
    command.correction = parser.value(kExportCopies);
    command.file = parser.value(kOutput);
    if (command.file.isEmpty())
        return refused(QStringLiteral("--exporter-copies demande le dossier où écrire les copies : -o dossier/"));
    if (parser.isSet(kCopies))
        return refused(QStringLiteral("--copies va avec --imprimer-copies."));
    if (!parser.positionalArguments().isEmpty())
        return refused(QStringLiteral("--exporter-copies n'attend pas de fichier de plus : ")
                       + parser.positionalArguments().join(QStringLiteral(", ")));
    // One combined PDF is written only when -o ends in .pdf and does not name an existing folder,
    // so an existing folder named "classe.pdf" still receives one PDF per candidate.
    command.one_file = command.file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) && !QFileInfo(command.file).isDir();
    command.comments = parser.isSet(kComments);
    return command;
}

Result<SheetCommand> read_sheet_command(const QStringList& arguments)
{
    QCommandLineParser parser;
    describe(parser);
    auto refused = [](const QString& text) { return Error{error_number::kTypeMismatch, text, {}}; };
    // A parse failure, such as an unknown option or a missing value, is reported with the parser's
    // own text.
    if (!parser.parse(arguments))
        return refused(parser.errorText());
    const QStringList files = parser.positionalArguments();
    // The three commands are counted, so any two given together are refused before either is read.
    if (int(parser.isSet(kPrintCopies)) + int(parser.isSet(kImportScans)) + int(parser.isSet(kExportCopies)) > 1)
        return refused(QStringLiteral("--imprimer-copies, --importer-scans et --exporter-copies ne vont pas ensemble."));
    if (parser.isSet(kComments) && !parser.isSet(kExportCopies))
        return refused(QStringLiteral("--commentaires va avec --exporter-copies."));
    // Checks run in this order: conflicts first, then export, then print; import is the remaining
    // case, reached only because asks_for_sheets found one of the three commands.
    if (parser.isSet(kExportCopies))
        return read_export_command(parser);
    SheetCommand command;
    if (parser.isSet(kPrintCopies)) {
        command.kind = SheetCommand::kPrint;
        command.correction = parser.value(kPrintCopies);
        command.file = parser.value(kOutput);
        if (command.file.isEmpty())
            return refused(QStringLiteral("--imprimer-copies demande le PDF à écrire : -o copies.pdf"));
        if (!files.isEmpty())
            return refused(QStringLiteral("--imprimer-copies n'attend pas de fichier de plus : ") + files.join(QStringLiteral(", ")));
        if (parser.isSet(kCopies)) {
            bool number = false;
            command.blank_copies = parser.value(kCopies).toInt(&number);
            // A value that is not a whole number, or one outside 1 … kMaxBlankCopies, is refused;
            // for example "0" or "abc" is refused.
            if (!number || command.blank_copies < 1 || command.blank_copies > sheets::kMaxBlankCopies)
                return refused(QStringLiteral("--copies attend un nombre de copies entre 1 et %1.").arg(sheets::kMaxBlankCopies));
        }
        return command;
    }
    command.kind = SheetCommand::kImport;
    command.correction = parser.value(kImportScans);
    // Import writes no PDF and prints no blank copies, so -o and --copies are refused with it.
    if (parser.isSet(kCopies) || parser.isSet(kOutput))
        return refused(QStringLiteral("--copies et -o vont avec --imprimer-copies ou --exporter-copies."));
    // Exactly one positional argument is taken, the scanned file, and the correction comes from
    // the option's value.
    if (files.size() != 1)
        return refused(QStringLiteral("--importer-scans demande un seul fichier scanné : "
                                      "voxa --importer-scans correction.mdb scans.pdf"));
    command.file = files.first();
    return command;
}

// A window system that needs no display: QPdfWriter needs a Gui application for its fonts.
int answer_sheet_request(int argc, char** argv)
{
    // Copies the argv pointers and inserts "-platform offscreen" right after the program name, at
    // index min(argc, 1); count and arguments are declared before app because a Qt application
    // keeps using its argc and argv while it exists.
    std::vector<char*> arguments(argv, argv + argc);
    char platform[] = "-platform";
    char offscreen[] = "offscreen";
    arguments.insert(arguments.begin() + std::min(argc, 1), {platform, offscreen});
    int count = int(arguments.size());
    QGuiApplication app(count, arguments.data());
    QCoreApplication::setApplicationName(kAppName);
    install_french_translations(app);
    const Result<SheetCommand> command = read_sheet_command(QCoreApplication::arguments());
    if (!command) {
        print_error(command.error().description);
        // Bad arguments end the run with the same exit code as a failed command, after the message
        // on stderr.
        return kSheetsError;
    }
    return run_sheet_command(*command);
}

} // namespace

std::optional<int> answer_information_request(int argc, char** argv)
{
    {
        // The block destroys this QCoreApplication before answer_sheet_request builds a
        // QGuiApplication, because Qt allows only one application object at a time.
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
        // No value tells the caller to go on and start the windowed program.
        if (!asks_for_sheets(parser))
            return std::nullopt;
    }
    return answer_sheet_request(argc, argv);
}

CommandLine read_command_line(const QStringList& arguments)
{
    QCommandLineParser parser;
    describe(parser);
    if (!parser.parse(arguments))
        return {{}, parser.errorText()};
    // These options belong to the sheet commands, which never reach this function, so here they
    // can only be a mistake.
    if (parser.isSet(kCopies) || parser.isSet(kOutput) || parser.isSet(kComments))
        return {{}, QStringLiteral("--copies, -o et --commentaires vont avec --imprimer-copies ou --exporter-copies.")};
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return {{}, QStringLiteral("Un seul fichier à la fois : ") + files.join(QStringLiteral(", "))};
    // No file gives an empty CommandLine: the program starts with no document open.
    if (files.isEmpty())
        return {};
    // The path is made absolute against the directory current at start.
    return {QFileInfo(files.first()).absoluteFilePath(), {}};
}
