#include "correction_database.h"

#include "db_errors.h"
#include "util/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <sqlite3.h>

namespace {

// Entry i here names the column for the pointer at index i in coordinate(), so the two lists must
// keep the same order.
const char* const kCoordinateFields[] = {"xgq", "yhq", "xdq", "ybq", "xgsq", "yhsq", "xdsq", "ybsq"};

// Returns the address of coordinate i inside q; i must be between 0 and 7, since the array has
// eight entries.
int32_t* coordinate(BaremeQuestion& q, int i)
{
    int32_t* fields[] = {&q.xgq, &q.yhq, &q.xdq, &q.ybq, &q.xgsq, &q.yhsq, &q.xdsq, &q.ybsq};
    return fields[i];
}

// The fields are Numéro as text, then each question's Etiquette as a Single in barème order, then
// Minoration; a barème of 3 questions gives 5 fields.
TableDef candidats_table(const Bareme& bareme)
{
    TableDef table{kCandidatsTable, {{kNumeroField, FieldType::Text}}};
    for (int32_t i = 0; i < bareme.count(); ++i)
        table.fields.append({bareme.get(i).Etiquette, FieldType::Single, false});
    table.fields.append({kMinorationField, FieldType::Single});
    return table;
}

// Five descriptive fields come first, then the eight coordinates as Long, in kCoordinateFields
// order.
TableDef bareme_table()
{
    TableDef table{kBaremeTable,
                   {{QStringLiteral("Etiquette"), FieldType::Text},
                    {QStringLiteral("Valeur"), FieldType::Text},
                    {QStringLiteral("FinSection"), FieldType::Boolean},
                    {QStringLiteral("Commentaire"), FieldType::Text, false, true},
                    {QStringLiteral("FichierGraphique"), FieldType::Text}}};
    for (const char* name : kCoordinateFields)
        table.fields.append({QLatin1String(name), FieldType::Long});
    return table;
}

// The thirteen fields of a question into the current AddNew or Edit buffer.
Status set_question_fields(Recordset& rows, BaremeQuestion q, const QString& image_path)
{
    // image_path is written in place of q.FichierGraphique, so the caller decides whether a
    // relative or a full path is stored.
    const std::pair<QString, QVariant> values[] = {
        {QStringLiteral("Etiquette"), q.Etiquette},   {QStringLiteral("Valeur"), q.Valeur},
        {QStringLiteral("FinSection"), q.FinSection}, {QStringLiteral("Commentaire"), q.Commentaire},
        {QStringLiteral("FichierGraphique"), image_path},
    };
    for (const auto& [name, value] : values)
        if (Status status = rows.set_field(name, value); !status)
            return status;
    // The first set_field that fails ends the loop and returns its status, leaving the buffer
    // partly filled.
    for (int i = 0; i < 8; ++i)
        if (Status status = rows.set_field(QLatin1String(kCoordinateFields[i]), *coordinate(q, i)); !status)
            return status;
    return {};
}

Status fill_bareme_rows(Database& db, const Bareme& bareme)
{
    auto rows = Recordset::open(db, kBaremeTable);
    if (!rows)
        return rows.status();
    Recordset recordset = std::move(rows).value();
    for (int32_t i = 0; i < bareme.count(); ++i) {
        const BaremeQuestion q = bareme.get(i);
        // The picture's path is stored relative to the database file; when relative_path gives an
        // empty string, the path is stored as given.
        const QString relative = relative_path(db.path(), q.FichierGraphique);
        // Rows are added one per question in barème order, and read_bareme_table reads them back
        // in that order.
        recordset.AddNew();
        if (Status status = set_question_fields(recordset, q, relative.isEmpty() ? q.FichierGraphique : relative); !status)
            return status;
        if (Status status = recordset.Update(); !status)
            return status;
    }
    return {};
}

// Any null field, text or coordinate, gives kInvalidNull with the field's name, and no partly
// filled question is returned. FichierGraphique is turned back into a full path against dir.
Result<BaremeQuestion> question_from_row(const Recordset& rows, const QString& dir)
{
    const QString text_fields[] = {QStringLiteral("Etiquette"), QStringLiteral("Valeur"), QStringLiteral("FinSection"),
                                   QStringLiteral("Commentaire"), QStringLiteral("FichierGraphique")};
    for (const QString& name : text_fields)
        if (rows.field(name).isNull())
            return Error{db_error::kInvalidNull, QStringLiteral("Utilisation incorrecte de Null (champ ") + name + u')', {}};
    BaremeQuestion q;
    q.Etiquette = rows.field(text_fields[0]).toString();
    q.Valeur = rows.field(text_fields[1]).toString();
    // FinSection is in the null check with the text fields, but it is read as a boolean.
    q.FinSection = rows.field(text_fields[2]).toBool();
    q.Commentaire = rows.field(text_fields[3]).toString();
    q.FichierGraphique = full_path_from_stored(dir, rows.field(text_fields[4]).toString());
    for (int i = 0; i < 8; ++i) {
        const QVariant value = rows.field(QLatin1String(kCoordinateFields[i]));
        if (value.isNull())
            return Error{db_error::kInvalidNull,
                         QStringLiteral("Utilisation incorrecte de Null (champ %1)").arg(kCoordinateFields[i]), {}};
        *coordinate(q, i) = value.toInt();
    }
    return q;
}

Status not_a_correction(const QString& why)
{
    return Status::failure(db_error::kNotACorrection, QStringLiteral("Ce fichier n'est pas une correction (") + why + u')');
}

// A file cut short (a copy that stopped, a full disk) can still pass the checks when the bytes
// lost held no row; its size then disagrees with its page count.
Status check_size(Database& db)
{
    // A file of 10 pages of 4096 bytes must be exactly 40960 bytes long; any other size is
    // reported as kDamaged.
    auto pages = db.pragma_integer(QStringLiteral("page_count"));
    if (!pages)
        return pages.status();
    auto page_size = db.pragma_integer(QStringLiteral("page_size"));
    if (!page_size)
        return page_size.status();
    if (QFileInfo(db.path()).size() != *pages * *page_size)
        return Status::failure(db_error::kDamaged, QStringLiteral("Le fichier de correction est endommagé (taille incorrecte)."));
    return {};
}

// The pictures' tables and their one index, as make_picture_tables() writes them.
const QString kPicturesSql = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS \"Impression\" (\"Ligne\" INTEGER PRIMARY KEY CHECK (\"Ligne\" = 1), "
    "\"Examen\" INTEGER NOT NULL, \"Papier\" TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS \"CopiesImprimées\" (\"Copie\" INTEGER PRIMARY KEY, \"Candidat\" INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS \"PagesSujet\" (\"Ordre\" INTEGER PRIMARY KEY, \"Nom\" TEXT NOT NULL UNIQUE, "
    "\"Image\" BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS \"Pages\" (\"Id\" INTEGER PRIMARY KEY, \"Etat\" INTEGER NOT NULL, "
    "\"Copie\" INTEGER NOT NULL, \"Page\" INTEGER NOT NULL, \"Source\" TEXT NOT NULL, \"IndexSource\" INTEGER NOT NULL, "
    "\"Empreinte\" BLOB NOT NULL UNIQUE, \"Format\" TEXT NOT NULL, \"M11\" REAL NOT NULL, \"M12\" REAL NOT NULL, "
    "\"M21\" REAL NOT NULL, \"M22\" REAL NOT NULL, \"Dx\" REAL NOT NULL, \"Dy\" REAL NOT NULL, "
    "\"Signalée\" INTEGER NOT NULL, \"Image\" BLOB NOT NULL);");
// check_schema_objects compares this name with the names in sqlite_schema.
const QString kPagesIndexName = QStringLiteral("Pages_CopiePage");
// SQLite keeps an index's statement without its IF NOT EXISTS.
const QString kPagesIndex = QStringLiteral("\"Pages_CopiePage\" ON \"Pages\" (\"Copie\", \"Page\")");

// The tables whose rows the opening checks: the marks and their history. The pictures' pages
// are many megabytes that an opening must not read; a damaged one is found when it is read.
QStringList checked_tables() { return {kBaremeTable, kCandidatsTable, kHistoryTable, kHistoryDetailsTable, kReglagesTable}; }

// A trigger could change marks behind the program's back, a view or index run what its
// author wrote: a file sent by someone else holds nothing but our own tables and index.
Status check_schema_objects(Database& db)
{
    // The pictures' and sheet tables may exist, but their rows are not checked at opening.
    const QStringList ours = checked_tables() + QStringList{kSheetTable, kPrintedCopiesTable, kSubjectPagesTable, kPagesTable,
                                                                  kSheetPagesTable};
    // Objects are read in rowid order, so the first unknown object in the file is the one
    // reported.
    auto objects = db.prepare(QStringLiteral("SELECT type, name, sql FROM sqlite_schema ORDER BY rowid"));
    if (!objects)
        return objects.status();
    int code;
    while ((code = (*objects)->step()) == SQLITE_ROW) {
        const QString type = (*objects)->column_text(0);
        const QString name = (*objects)->column_text(1);
        // SQLite's own tables (statistics of ANALYZE) and the indexes of its constraints.
        if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) && (type == u"table" || type == u"index"))
            continue;
        if (type == u"table" && ours.contains(name))
            continue;
        // The index passes only when its stored statement is exactly the one make_picture_tables
        // writes, so an index of that name on other columns is refused.
        if (type == u"index" && name == kPagesIndexName && (*objects)->column_text(2) == QStringLiteral("CREATE INDEX ") + kPagesIndex)
            continue;
        // feminine selects the French agreement of the past participle with the noun named just
        // below.
        const bool feminine = type == u"table" || type == u"view";
        const QString what = type == u"trigger" ? QStringLiteral("un déclencheur")
                             : type == u"view"  ? QStringLiteral("une vue")
                             : type == u"index" ? QStringLiteral("un index")
                                                : QStringLiteral("une table");
        return Status::failure(db_error::kForeignObject, QStringLiteral("Par sécurité, cette correction n'est pas ouverte : elle contient ")
                                                             + what + QStringLiteral(" « ") + name
                                                             + QStringLiteral(" » que VOXA n'a pas ")
                                                             + (feminine ? QStringLiteral("créée.") : QStringLiteral("créé.")));
    }
    // The loop ends on the first code other than SQLITE_ROW; sqlite_status turns that code into
    // the result, so a failed step is reported rather than passed over.
    return sqlite_status(db.handle(), code);
}

Status check_correction(Database& db)
{
    // The application id is checked first, so a database of another program is refused before any
    // of its tables is read.
    auto id = db.pragma_integer(QStringLiteral("application_id"));
    if (!id)
        return id.status();
    if (*id != kCorrectionApplicationId)
        return not_a_correction(QStringLiteral("base d'un autre programme"));
    if (!db.has_table(kBaremeTable) || !db.has_table(kCandidatsTable))
        return not_a_correction(QStringLiteral("tables Barême et Candidats absentes"));
    if (Status objects = check_schema_objects(db); !objects)
        return objects;
    // Only the checked tables that are present are run through quick_check; a file without history
    // tables, for example, still opens.
    for (const QString& table : checked_tables()) {
        if (!db.has_table(table))
            continue;
        auto check = db.prepare(QStringLiteral("PRAGMA quick_check(") + quote_identifier(table) + u')');
        if (!check)
            return check.status();
        // quick_check returns the single row "ok" when it finds nothing wrong; a missing row or
        // any other text counts as damage.
        if ((*check)->step() != SQLITE_ROW || (*check)->column_text(0) != QStringLiteral("ok"))
            return Status::failure(db_error::kDamaged, QStringLiteral("Le fichier de correction est endommagé."));
    }
    return check_size(db);
}

// The Barême rows, on the first one; an empty table is an error, as the first move to a row fails.
Result<Recordset> first_bareme_row(Database& db)
{
    auto opened = Recordset::open(db, kBaremeTable);
    if (!opened)
        return opened.status();
    Recordset rows = std::move(opened).value();
    if (Status status = rows.MoveFirst(); !status)
        return status;
    return rows;
}

// Question names become field names beside Numéro and Minoration, compared without regard to case.
Status check_question_names(const Bareme& bareme)
{
    // The count limit is checked before the names, so an oversized barème is refused whatever its
    // names are.
    if (bareme.count() > kMaxCorrectionQuestions)
        return Status::failure(db_error::kTooManyFields, QStringLiteral("Le barême compte %1 questions : une correction en contient au plus %2.")
                                                            .arg(bareme.count())
                                                            .arg(kMaxCorrectionQuestions));
    // Names are compared case-folded, so "q1" after "Q1", or "minoration", is refused as a
    // reserved or duplicate name.
    QSet<QString> taken{kNumeroField.toCaseFolded(), kMinorationField.toCaseFolded()};
    for (int32_t i = 0; i < bareme.count(); ++i) {
        const QString name = bareme.get(i).Etiquette;
        if (taken.contains(name.toCaseFolded()))
            return Status::failure(db_error::kDuplicateField, QStringLiteral("Nom de question réservé ou déjà utilisé : ") + name);
        taken.insert(name.toCaseFolded());
    }
    return {};
}

} // namespace

Status create_correction_db(const Bareme& bareme, const QString& path)
{
    if (Status names = check_question_names(bareme); !names)
        return names;
    // The inner block ends the Database before the failure branch below removes its file and
    // journal.
    Status status;
    {
        auto created = Database::create(path);
        if (!created)
            return created.status();
        Database& db = **created;
        status = db.transaction([&]() -> Status {
            const Status header = db.exec(QStringLiteral("PRAGMA application_id = %1; PRAGMA user_version = %2")
                                              .arg(kCorrectionApplicationId).arg(kCorrectionSchemaVersion));
            if (!header)
                return header;
            if (Status status = db.create_table(candidats_table(bareme)); !status)
                return status;
            if (Status status = db.create_table(bareme_table()); !status)
                return status;
            return fill_bareme_rows(db, bareme);
        });
    }
    if (!status) {
        // The file was made here and holds nothing of use: it goes, closed first.
        QFile::remove(path + QStringLiteral("-journal"));
        QFile::remove(path);
    }
    return status;
}

Result<std::unique_ptr<Database>> open_correction_db(const QString& path)
{
    auto opened = Database::open(path);
    if (!opened)
        return opened;
    Database& db = **opened;
    if (Status status = check_correction(db); !status)
        return status;
    // Set only after the checks: a foreign file is never written.
    if (Status status = db.exec(QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL")); !status)
        return status;
    // On success the caller receives the handle that passed every check.
    return opened;
}

// Every statement uses IF NOT EXISTS, so running this again on a file that already has the tables
// leaves it unchanged. The index text is the same kPagesIndex that check_schema_objects expects to
// find.
Status make_picture_tables(Database& db)
{
    if (Status made = db.exec(kPicturesSql); !made)
        return made;
    return db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ") + kPagesIndex);
}

Status read_bareme_table(Database& db, QVector<BaremeQuestion>* questions)
{
    // The list is cleared first; on a failure it keeps the questions read before the failing row.
    questions->clear();
    // An empty Barême table fails here, because the move to the first row fails.
    auto first = first_bareme_row(db);
    if (!first)
        return first.status();
    Recordset rows = std::move(first).value();
    // Stored picture paths are resolved against the directory of the database file.
    const QString dir = dir_name(db.path());
    while (!rows.at_eof()) {
        auto question = question_from_row(rows, dir);
        if (!question)
            return question.status();
        questions->append(*question);
        if (Status status = rows.MoveNext(); !status)
            return status;
    }
    return {};
}

// Each question overwrites the next existing row, starting from the first; no row is added or
// deleted, and rows after the last question are left as they were.
Status write_bareme_table(Database& db, const QVector<BaremeQuestion>& questions)
{
    return db.transaction([&]() -> Status {
        auto first = first_bareme_row(db);
        if (!first)
            return first.status();
        Recordset rows = std::move(first).value();
        for (const BaremeQuestion& q : questions) {
            if (Status status = rows.Edit(); !status)
                return status;
            // FichierGraphique is written as given; unlike fill_bareme_rows, no relative path is
            // made.
            if (Status status = set_question_fields(rows, q, q.FichierGraphique); !status)
                return status;
            if (Status status = rows.Update(); !status)
                return status;
            // The cursor moves on after each Update, so question k is written to row k.
            if (Status status = rows.MoveNext(); !status)
                return status;
        }
        return {};
    });
}
