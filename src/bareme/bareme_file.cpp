/*
 * Writes and reads the .brm text format. The writer first builds every line: the header, the
 * count, 15 label-then-value lines per question, then the section lines. It checks that no text
 * holds a double quote and that each line encodes to Windows-1252, and only then writes the bytes,
 * through a QSaveFile when the target is a file. BaremeFileReader reads the whole file into memory
 * at open, then hands out one decoded line at a time, advancing pos_ and line_. After
 * open_with_header, read_count and read_question expect exactly the writer's layout, in that
 * order.
 */
#include "bareme_file.h"

#include "bareme/bareme_sections.h"
#include "util/cp1252.h"
#include "util/paths.h"

#include <QFile>
#include <QSaveFile>

namespace {

const QByteArray kLineEnd("\r\n");

QString quoted(const QString& text) { return u'"' + text + u'"'; }
QString boolean(bool value) { return value ? QStringLiteral("#TRUE#") : QStringLiteral("#FALSE#"); }
QString integers(int32_t a, int32_t b, int32_t c, int32_t d)
{
    return QStringLiteral("%1,%2,%3,%4").arg(a).arg(b).arg(c).arg(d);
}

// The image path is stored relative to the barême's directory when relative_path gives one;
// otherwise it is stored as held.
QStringList question_lines(const BaremeQuestion& q, int32_t index, const QString& path)
{
    const QString relative = relative_path(path, q.FichierGraphique);
    // The 15 lines are the numbered heading, then six label/value pairs. The heading counts
    // questions from 0.
    return {
        QStringLiteral("#Question n° :  %1 ").arg(index),
        QStringLiteral("SousTotal="), boolean(q.FinSection),
        QStringLiteral("NomQuestion="), quoted(q.Etiquette),
        QStringLiteral("FichierImage="), quoted(relative.isEmpty() ? q.FichierGraphique : relative),
        QStringLiteral("ValeurQuestion="), quoted(q.Valeur),
        QStringLiteral("Commentaire="), quoted(q.Commentaire),
        QStringLiteral("RectangleSelection="), integers(q.xgq, q.xdq, q.yhq, q.ybq),
        QStringLiteral("SousSelection="), integers(q.xgsq, q.xdsq, q.yhsq, q.ybsq),
    };
}

// A text value is written between double quotes with nothing escaped, so it cannot hold one.
Status check_texts(const BaremeQuestion& q)
{
    // The reader ends a text at the first quote after the opening one, so a quote inside a value
    // would cut it short on reading.
    for (const QString* text : {&q.Etiquette, &q.Valeur, &q.Commentaire, &q.FichierGraphique})
        if (text->contains(u'"'))
            return Status::failure(file_error::kBadCharacter,
                                   QStringLiteral("Guillemet interdit dans la question ") + q.Etiquette + QStringLiteral(" : ") + *text);
    return {};
}

Result<QByteArray> encode_lines(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        const auto encoded = encode_cp1252(line);
        if (!encoded)
            return Error{file_error::kBadCharacter,
                         QStringLiteral("Caractère impossible à enregistrer dans un fichier barême : ") + line, {}};
        // Every line gets CR LF, the last one included.
        bytes += *encoded + kLineEnd;
    }
    return bytes;
}

bool read_int32(const QString& text, int32_t* value)
{
    bool ok = false;
    // On a failed conversion, QString::toInt gives 0; *value is set anyway and the caller decides
    // by the result.
    const int number = text.trimmed().toInt(&ok);
    *value = number;
    return ok;
}

} // namespace

Status write_bareme(const Bareme& bareme, const QString& path, QIODevice& device)
{
    QStringList lines{kBaremeFileHeader, QStringLiteral("NombreQuestions="), QString::number(bareme.count())};
    for (int32_t i = 0; i < bareme.count(); ++i) {
        const BaremeQuestion question = bareme.get(i);
        if (Status status = check_texts(question); !status)
            return status;
        lines += question_lines(question, i, path);
    }
    const auto sections = bareme_section_lines(bareme);
    if (!sections)
        return sections.status();
    lines += *sections;
    const auto bytes = encode_lines(lines);
    if (!bytes)
        return bytes.status();
    // A short write is an error carrying the device's error string and the path.
    if (device.write(*bytes) != bytes->size())
        return Status::failure(file_error::kPathAccess, device.errorString(), path);
    return {};
}

Status write_bareme_file(Bareme& bareme, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(file_error::kPathAccess, file.errorString(), path);
    if (Status written = write_bareme(bareme, path, file); !written)
        return written; // the QSaveFile is dropped unwritten: the previous file stays
    if (!file.commit())
        return Status::failure(file_error::kPathAccess, file.errorString(), path);
    // The flag is cleared only after commit has replaced the file.
    bareme.set_modified(false);
    return {};
}

Status BaremeFileReader::open(const QString& path)
{
    path_ = path;
    QFile file(path);
    // When the file will not open, an existing file gives an access error and a missing one gives
    // kFileNotFound.
    if (!file.open(QIODevice::ReadOnly))
        return Status::failure(file.exists() ? file_error::kPathAccess : file_error::kFileNotFound, file.errorString());
    // The whole file is read here, and every later read works from data_.
    data_ = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Status::failure(file_error::kPathAccess, file.errorString());
    pos_ = 0;
    line_ = 0;
    return {};
}

Error BaremeFileReader::mismatch(const QString& what) const
{
    return Error{file_error::kTypeMismatch,
                 QStringLiteral("Type incompatible à la ligne %1 : %2 attendu").arg(line_).arg(what), {}};
}

Result<QString> BaremeFileReader::next_line()
{
    if (pos_ >= data_.size())
        return Error{file_error::kInputPastEnd,
                     QStringLiteral("Fin de fichier inattendue après la ligne %1").arg(line_), {}};
    // A line ends at LF, and a CR just before it is dropped. A last line without LF runs to the
    // end of the data. Example: for "ab\r\ncd", the first call gives "ab" and moves pos_ to 4; the
    // second gives "cd".
    qsizetype end = data_.indexOf('\n', pos_);
    const qsizetype next = end < 0 ? data_.size() : end + 1;
    if (end < 0)
        end = data_.size();
    // The end > pos_ test keeps an empty line from looking behind its own start.
    if (end > pos_ && data_[end - 1] == '\r')
        --end;
    const QByteArray bytes = data_.mid(pos_, end - pos_);
    pos_ = next;
    ++line_;
    // Bytes that do not decode count as a type mismatch at this line.
    const auto text = decode_cp1252(bytes);
    if (!text)
        return mismatch(QStringLiteral("du texte Windows-1252"));
    return *text;
}

Status BaremeFileReader::skip_line()
{
    auto line = next_line();
    return line.status();
}

Result<bool> BaremeFileReader::read_header()
{
    auto line = next_line();
    if (!line)
        return line.status();
    // A read failure passes through as an error; a first line without the prefix gives false, not
    // an error.
    return line->startsWith(QStringLiteral("## VOXA"));
}

Result<bool> BaremeFileReader::open_with_header(const QString& path)
{
    if (Status status = open(path); !status)
        return status;
    return read_header();
}

Result<int32_t> BaremeFileReader::read_count()
{
    // The skipped line is the "NombreQuestions=" label.
    if (Status status = skip_line(); !status)
        return status;
    auto line = next_line();
    if (!line)
        return line.status();
    int32_t count = 0;
    if (!read_int32(*line, &count) || count < 0)
        return mismatch(QStringLiteral("un nombre de questions"));
    // A question takes 15 lines of at least one byte each: a count the rest of the file cannot
    // hold would size the barême for nothing (two billion questions ask for a hundred gigabytes).
    if (count > (data_.size() - pos_) / 15)
        return Error{file_error::kInputPastEnd,
                     QStringLiteral("Fin de fichier inattendue : %1 questions annoncées ligne %2").arg(count).arg(line_), {}};
    return count;
}

Result<QString> BaremeFileReader::read_text()
{
    auto line = next_line();
    if (!line)
        return line;
    // The closing quote is searched from index 1. Whatever follows it is ignored, and "" gives an
    // empty text.
    const qsizetype close = line->indexOf(u'"', 1);
    if (!line->startsWith(u'"') || close < 0)
        return mismatch(QStringLiteral("un texte entre guillemets"));
    return line->mid(1, close - 1);
}

Result<bool> BaremeFileReader::read_boolean()
{
    auto line = next_line();
    if (!line)
        return line.status();
    const QString value = line->trimmed();
    if (value == QStringLiteral("#TRUE#"))
        return true;
    if (value == QStringLiteral("#FALSE#"))
        return false;
    return mismatch(QStringLiteral("#TRUE# ou #FALSE#"));
}

Status BaremeFileReader::read_integers(int32_t* a, int32_t* b, int32_t* c, int32_t* d)
{
    auto line = next_line();
    if (!line)
        return line.status();
    // Exactly four comma-separated parts are required, each trimmed before conversion.
    const QStringList parts = line->split(u',');
    if (parts.size() != 4 || !read_int32(parts[0], a) || !read_int32(parts[1], b) || !read_int32(parts[2], c)
        || !read_int32(parts[3], d))
        return Status(mismatch(QStringLiteral("quatre nombres entiers")));
    return {};
}

Result<BaremeQuestion> BaremeFileReader::read_question()
{
    BaremeQuestion q;
    // Each value follows a label line that is skipped whole; the block begins with two labels.
    if (Status status = skip_line(); !status)
        return status;
    if (Status status = skip_line(); !status)
        return status;
    auto fin_section = read_boolean();
    if (!fin_section)
        return fin_section.status();
    q.FinSection = *fin_section;
    QString* texts[] = {&q.Etiquette, &q.FichierGraphique, &q.Valeur, &q.Commentaire};
    for (QString* field : texts) {
        if (Status status = skip_line(); !status)
            return status;
        auto text = read_text();
        if (!text)
            return text.status();
        *field = *text;
    }
    // The stored image path is made full against the file's directory only after all four texts
    // are read.
    q.FichierGraphique = full_path_from_stored(dir_name(path_), q.FichierGraphique);
    if (Status status = skip_line(); !status)
        return status;
    if (Status status = read_integers(&q.xgq, &q.xdq, &q.yhq, &q.ybq); !status)
        return status;
    if (Status status = skip_line(); !status)
        return status;
    if (Status status = read_integers(&q.xgsq, &q.xdsq, &q.yhsq, &q.ybsq); !status)
        return status;
    return q;
}
