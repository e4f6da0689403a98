/*
 * Holds one connection to one exam on the database server. open() connects, checks the schema
 * version, finds the exam by name among those the login is a member of, and records which optional
 * tables the database has. It then listens on the exam's notification channel and reads the
 * login's rights. Every later read or write goes through exec(), which reconnects once when the
 * connection is gone; the on-connect hook then sets missed_ and listens again. changed_elsewhere()
 * turns the notifications into the takers_changed_, scale_changed_ and pictures_changed_ flags,
 * which later calls read and clear. list_exams() and publish() use their own connection, and
 * publish() writes everything inside one transaction.
 */
#include "server_store.h"

#include "schema_sql.h"

#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

constexpr int kReferenceField = 0; // the history's field for a candidate's reference

// An absent mark becomes a default PgParam. Nine significant digits are enough for a float to read
// back as the same value.
PgParam number_param(std::optional<float> value)
{
    return value ? PgParam(QString::number(double(*value), 'g', 9)) : PgParam();
}

PgParam int_param(qint64 value) { return QString::number(value); }

// A mark a teacher could have typed; a number set by another tool (±Infinity, NaN, beyond ±10⁶)
// reads as none, as in a file.
bool typable(float mark) { return std::isfinite(mark) && std::abs(mark) <= 1e6f; }

// A NULL cell, text that does not parse, or a value beyond typable() all give no mark. For
// example, "2e7" parses but exceeds 1e6, so it reads as none.
std::optional<float> number_of(const PgRows& rows, int row, int column)
{
    bool ok = false;
    const float value = rows.text(row, column).toFloat(&ok);
    return !rows.null(row, column) && ok && typable(value) ? std::optional<float>(value) : std::nullopt;
}

// The keys mirror BaremeQuestion's fields one for one; question_of() reads them back by the same
// names.
QJsonObject question_json(const BaremeQuestion& q)
{
    return {{"Etiquette", q.Etiquette},   {"Valeur", q.Valeur}, {"FinSection", q.FinSection},
            {"Commentaire", q.Commentaire}, {"FichierGraphique", q.FichierGraphique},
            {"xgq", q.xgq}, {"yhq", q.yhq}, {"xdq", q.xdq}, {"ybq", q.ybq},
            {"xgsq", q.xgsq}, {"yhsq", q.yhsq}, {"xdsq", q.xdsq}, {"ybsq", q.ybsq}};
}

// A rectangle key that is absent keeps the field's default through toInt(*rects[i]). Absent
// strings read as empty, and an absent FinSection reads as false.
BaremeQuestion question_of(const QJsonObject& o)
{
    BaremeQuestion q;
    q.Etiquette = o["Etiquette"].toString();
    q.Valeur = o["Valeur"].toString();
    q.FinSection = o["FinSection"].toBool();
    q.Commentaire = o["Commentaire"].toString();
    q.FichierGraphique = o["FichierGraphique"].toString();
    int32_t* rects[] = {&q.xgq, &q.yhq, &q.xdq, &q.ybq, &q.xgsq, &q.yhsq, &q.xdsq, &q.ybsq};
    const char* names[] = {"xgq", "yhq", "xdq", "ybq", "xgsq", "yhsq", "xdsq", "ybsq"};
    for (int i = 0; i < 8; ++i)
        *rects[i] = o[QLatin1String(names[i])].toInt(*rects[i]);
    return q;
}

QString questions_text(const QVector<BaremeQuestion>& questions)
{
    QJsonArray array;
    for (const BaremeQuestion& q : questions)
        array.append(question_json(q));
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QJsonValue json_number(std::optional<float> value) { return value ? QJsonValue(double(*value)) : QJsonValue(); }

// The candidate's id goes as a string, so a 64-bit id is not passed through a JSON double. A time
// that is not valid is left out.
QJsonArray history_json(const QVector<Change>& history)
{
    QJsonArray rows;
    for (const Change& c : history) {
        QJsonObject row{{"candidate", QString::number(c.candidate)}, {"source", c.source}, {"author", c.author}};
        if (c.time.isValid())
            row["time"] = c.time.toUTC().toString(Qt::ISODateWithMs);
        // A mark row carries the old and new values. A reference row uses field kReferenceField:
        // an Added row has no old_reference and a Deleted row has no new_reference, and
        // changes_since() decodes the kind back from which of the two is NULL.
        if (c.kind == Change::Kind::Mark) {
            row["reference"] = c.reference;
            row["field"] = c.field;
            row["old"] = json_number(c.old_value);
            row["new"] = json_number(c.new_value);
        } else {
            row["field"] = kReferenceField;
            row["reference"] = c.kind == Change::Kind::Added ? c.reference : c.old_reference;
            if (c.kind != Change::Kind::Added)
                row["old_reference"] = c.old_reference;
            if (c.kind != Change::Kind::Deleted)
                row["new_reference"] = c.reference;
        }
        rows.append(row);
    }
    return rows;
}

// Field 0 is left out; each candidate's marks list starts at field 1, and an absent mark becomes
// JSON null.
QJsonArray candidates_json(const MarksTable& table)
{
    QJsonArray rows;
    for (int row = 0; row < table.row_count(); ++row) {
        QJsonArray marks;
        for (int field = 1; field < table.field_count(); ++field)
            marks.append(json_number(table.number(row, field)));
        rows.append(QJsonObject{{"id", QString::number(table.id(row))}, {"reference", table.reference(row)}, {"marks", marks}});
    }
    return rows;
}

// The server numbers the published candidates anew, in the order they were sent: the printed
// copies must name theirs by the new numbers, or a copy would show another candidate's scans. A
// copy whose candidate the exam no longer holds names none there (0).
Result<QVector<PrintedCopy>> copies_on_server(const PgRun& run, int exam, const MarksTable& table, QVector<PrintedCopy> copies)
{
    // With no copies there is nothing to renumber, so the server is not queried.
    if (copies.isEmpty())
        return copies;
    auto ids = run("SELECT id FROM voxa.candidates WHERE exam = $1 ORDER BY id", {QString::number(exam)});
    if (!ids)
        return ids.status();
    // The mapping works by position: the i-th row of the table takes the i-th server id in
    // ascending order. Any difference in count would pair copies with the wrong candidates, so it
    // is refused.
    if (ids->rows() != table.row_count())
        return Error{server_error::kServer, QStringLiteral("Le serveur n'a pas gardé tous les candidats de l'examen."), {}};
    QHash<qint64, qint64> server_id;
    for (int row = 0; row < table.row_count(); ++row)
        server_id.insert(table.id(row), ids->integer(row, 0));
    for (PrintedCopy& copy : copies)
        copy.candidate = server_id.value(copy.candidate, 0);
    return copies;
}

// An exam replaced keeps the copies printed for it on the server: the file's copies of those
// numbers are the same sheets, and are not recorded twice.
Result<QVector<PrintedCopy>> copies_not_kept(const PgRun& run, int exam, QVector<PrintedCopy> copies)
{
    if (copies.isEmpty())
        return copies;
    auto kept = run("SELECT copy FROM voxa.printed_copies WHERE exam = $1", {QString::number(exam)});
    if (!kept)
        return kept.status();
    QSet<qint64> numbers;
    for (int i = 0; i < kept->rows(); ++i)
        numbers.insert(kept->integer(i, 0));
    // If the server keeps copies 1 to 20 and the file holds 15 to 25, only 21 to 25 are sent.
    copies.removeIf([&](const PrintedCopy& copy) { return numbers.contains(copy.copy); });
    return copies;
}

// The schema is there and of a version this program knows.
Status schema_known(PgConnection& pg)
{
    // A failure of this query, whether the table is absent or the login cannot read it, is
    // reported with its own message. Only a version exactly equal to kSchemaVersion passes; an
    // older or a newer one is refused.
    auto version = pg.exec("SELECT max(version) FROM voxa.schema_version");
    if (!version)
        return Status::failure(server_error::kNewerSchema,
                               QStringLiteral("Ce serveur ne contient pas les tables de VOXA, ou votre compte ne peut pas "
                                              "les lire : demandez à l'administrateur de les installer."));
    const qint64 found = version->integer(0, 0);
    if (found < ServerStore::kSchemaVersion)
        return Status::failure(server_error::kNewerSchema,
                               QStringLiteral("Les tables de VOXA sur ce serveur sont d'une version antérieure (schéma %1) : "
                                              "demandez à l'administrateur de les mettre à jour (schema.sql).")
                                   .arg(found));
    if (found > ServerStore::kSchemaVersion)
        return Status::failure(server_error::kNewerSchema,
                               QStringLiteral("Les examens de ce serveur ont été enregistrés par une version plus récente "
                                              "de VOXA (schéma %1) ; mettez le programme à jour pour les ouvrir.")
                                   .arg(found));
    return {};
}

// Every connection made for an exam goes through the schema check before any other statement.
Result<std::unique_ptr<PgConnection>> connect_checked(const ServerAddress& address, const Secret& password)
{
    auto pg = PgConnection::connect(address, password);
    if (!pg)
        return pg.status();
    if (Status known = schema_known(**pg); !known)
        return known;
    return pg;
}

// Whether the database holds the mark scales' table: one installed before it does not.
Result<bool> keeps_mark_scales(PgConnection& pg)
{
    auto found = pg.exec("SELECT to_regclass('voxa.mark_scales') IS NOT NULL");
    if (!found)
        return found.status();
    return found->text(0, 0) == QLatin1String("t");
}

// The order is scale, step in hundredths, up, incomplete, matching $2 to $5 of write_mark_scale.
QVector<PgParam> mark_scale_params(const MarkScale& scale)
{
    return {QString::number(scale.scale), QString::number(step_hundredths(scale.step)),
            scale.up ? QStringLiteral("true") : QStringLiteral("false"), scale.incomplete};
}

// With its maximum where the database keeps it (the block of the sheet's pages), else without.
Result<PgRows> put_mark_scale(const PgRun& run, int exam, const MarkScale& scale, bool with_maximum)
{
    const QVector<PgParam> params = QVector<PgParam>{QString::number(exam)} + mark_scale_params(scale);
    // A maximum of zero or below is never sent; the five-parameter form is used instead, even on a
    // database that could keep it.
    if (!with_maximum || scale.maximum <= 0)
        return run("SELECT voxa.write_mark_scale($1, $2, $3, $4, $5)", params);
    return run("SELECT voxa.write_mark_scale($1, $2, $3, $4, $5, $6::real)",
               params + QVector<PgParam>{QString::number(scale.maximum, 'g', 9)});
}

Error gone()
{
    return {store_error::kCandidateGone, QStringLiteral("La ligne a été supprimée par un autre programme."), {}};
}


// The payload take_questions() sends, where a mark's commit sends its revision.
const QString kTakersPayload = QStringLiteral("takers");
// The payload write_mark_scale() sends.
const QString kScalePayload = QStringLiteral("scale");
// The payload of a picture written (schema.sql's pictures_changed).
const QString kPicturesPayload = QStringLiteral("pages");

// Questions are numbered from 1 on the server.
void set_taker(QStringList* takers, qint64 question, const QString& login)
{
    // Question n goes to index n - 1, and a number outside 1 to the list's size is dropped. With
    // four questions, question 5 is ignored.
    if (question >= 1 && question <= takers->size())
        (*takers)[int(question) - 1] = login;
}

} // namespace

// Compact form: the text carries no line breaks or indentation.
QString json_text(const QJsonArray& array) { return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)); }

ServerStore::ServerStore(std::unique_ptr<PgConnection> pg, const ServerAddress& address, int exam_id, bool owner,
                         QByteArray channel)
    : pg_(std::move(pg)), address_(address), exam_id_(exam_id), owner_(owner), channel_(std::move(channel))
{
    // Set after pg_ is moved in, since the hooks use the connection and the store. A reconnection
    // may have missed notifications, so missed_ makes the next changed_elsewhere() report a
    // change.
    pg_->set_on_connect([this] {
        missed_ = true;
        return listen();
    });
    pg_->set_on_socket_change([this] { wake_socket_changed(); });
}

ServerStore::~ServerStore() = default;

Status ServerStore::install_schema(const ServerAddress& address, const Secret& password)
{
    // Unlike the other entry points, this does not go through connect_checked(): the schema may
    // not be installed yet.
    auto pg = PgConnection::connect(address, password);
    if (!pg)
        return pg.status();
    return (*pg)->run_script(kSchemaSql);
}

Result<std::unique_ptr<ServerStore>> ServerStore::open(const ServerAddress& address, const Secret& password)
{
    auto pg = connect_checked(address, password);
    if (!pg)
        return pg.status();
    // An exam of which the login is no member is not readable: it looks missing.
    auto exam = (*pg)->exec("SELECT e.id, m.role = 'owner', e.channel FROM voxa.exams e JOIN voxa.exam_members m "
                            "ON m.exam = e.id AND m.login = session_user WHERE e.name = $1",
                            {address.exam});
    if (!exam)
        return exam.status();
    if (exam->rows() == 0)
        return Error{server_error::kExamMissing,
                     QStringLiteral("L'examen « ") + address.exam
                         + QStringLiteral(" » n'existe pas sur ce serveur, ou votre compte n'en est pas membre."),
                     {}};
    // The channel goes into a statement's text: only a name of the form the schema draws is taken.
    const QByteArray channel = exam->bytes(0, 2);
    static const QRegularExpression kChannel(QStringLiteral("^voxa_[0-9a-f]{32}$"));
    // The channel is written straight into the LISTEN statement in listen(), which cannot take it
    // as a parameter, so this pattern is the only check on that text.
    if (!kChannel.match(QString::fromLatin1(channel)).hasMatch())
        return Error{server_error::kServer, QStringLiteral("Le serveur ne donne pas le canal des avis de l'examen."), {}};
    auto keeps_scales = keeps_mark_scales(**pg);
    if (!keeps_scales)
        return keeps_scales.status();
    std::unique_ptr<ServerStore> store(new ServerStore(std::move(pg).value(), address, int(exam->integer(0, 0)),
                                                       exam->text(0, 1) == QLatin1String("t"), channel));
    // The flags are set before listen() and read_rights(), because read_rights() calls
    // pictures_kept(), which reads keeps_pictures_.
    store->keeps_mark_scales_ = *keeps_scales;
    auto keeps_pages = keeps_pictures(*store->pg_);
    if (!keeps_pages)
        return keeps_pages.status();
    store->keeps_pictures_ = *keeps_pages;
    auto keeps_sheet = keeps_sheet_pages(*store->pg_);
    if (!keeps_sheet)
        return keeps_sheet.status();
    store->keeps_sheet_pages_ = *keeps_sheet;
    // Listening before the first read: nothing committed after that read goes unnoticed.
    if (Status listening = store->listen(); !listening)
        return listening;
    if (Status read = store->read_rights(); !read)
        return read;
    return store;
}

// What the server's grants let this login do, so the window offers only that; the server's
// functions check it again on every call.
Status ServerStore::read_rights()
{
    // The owner column gives the owner's login, shown in the candidates' message. The second
    // column says whether the session's login is a member of the role that may publish.
    auto rows = pg_->exec("SELECT owner, pg_has_role(session_user, 'voxa_owner', 'MEMBER') "
                          "FROM voxa.exams WHERE id = $1",
                          {int_param(exam_id_)});
    if (!rows)
        return rows.status();
    // No row leaves every right as it was, and the call still succeeds.
    if (rows->rows() == 0)
        return {};
    if (!owner_)
        rights_.candidates = QStringLiteral("Seuls les propriétaires de l'examen (") + rows->text(0, 0)
                             + QStringLiteral(" et ceux qu'il a nommés) peuvent ajouter, renommer ou supprimer des candidats.");
    // A login that is not an owner is told that pages are for owners only. An owner on a database
    // without the pictures' tables is told why instead.
    if (!owner_)
        rights_.pages = kPagesOwnersOnly;
    else if (Status kept = pictures_kept(); !kept)
        rights_.pages = kept.message();
    if (rows->text(0, 1) != QStringLiteral("t"))
        rights_.publish = QStringLiteral("Le compte ") + address_.user + QStringLiteral(" n'a pas le droit de publier sur ce serveur.");
    return {};
}

std::optional<qint64> ServerStore::reconnect_in_ms() const
{
    if (pg_->connected())
        return std::nullopt;
    if (retry_ms_ == 0 || !last_try_.isValid())
        return 0;
    // The wait left before the next spaced attempt. With retry_ms_ 4000 and the last try 1500 ms
    // ago, the answer is 2500; once the wait has passed, it is 0.
    return std::max<qint64>(0, retry_ms_ - last_try_.elapsed());
}

Status ServerStore::listen()
{
    // LISTEN cannot take a parameter, so the channel is part of the text; open() accepted only a
    // name matching the pattern.
    const QByteArray sql = "LISTEN " + channel_;
    auto listened = pg_->exec(sql.constData());
    return listened ? Status() : listened.status();
}

Result<QVector<ServerExam>> ServerStore::list_exams(const ServerAddress& address, const Secret& password)
{
    auto pg = connect_checked(address, password);
    if (!pg)
        return pg.status();
    // The query has no membership join. The LEFT JOIN lets an exam with no candidates count 0. The
    // fourth count takes the candidates with no NULL among their first cardinality(field_names) -
    // 2 marks; for 5 field names, that is marks[1:3].
    auto rows = (*pg)->exec(
        "SELECT e.name, e.owner, count(c.id), "
        "count(c.id) FILTER (WHERE array_position(c.marks[1:cardinality(e.field_names) - 2], NULL) IS NULL) "
        "FROM voxa.exams e LEFT JOIN voxa.candidates c ON c.exam = e.id GROUP BY e.id ORDER BY e.name");
    if (!rows)
        return rows.status();
    QVector<ServerExam> exams;
    for (int i = 0; i < rows->rows(); ++i)
        exams << ServerExam{rows->text(i, 0), rows->text(i, 1), int(rows->integer(i, 2)), int(rows->integer(i, 3))};
    return exams;
}

Status ServerStore::publish(const ServerAddress& address, const Secret& password, const StoredExam& exam,
                            const QVector<Change>& history, bool replace, const ExamPictures& pictures)
{
    auto pg = connect_checked(address, password);
    if (!pg)
        return pg.status();
    QJsonArray fields;
    for (const QString& name : exam.marks.field_names)
        fields.append(name);
    auto keeps_scales = keeps_mark_scales(**pg);
    if (!keeps_scales)
        return keeps_scales.status();
    auto keeps_pages = keeps_pictures(**pg);
    if (!keeps_pages)
        return keeps_pages.status();
    auto keeps_sheet = keeps_sheet_pages(**pg);
    if (!keeps_sheet)
        return keeps_sheet.status();
    // Refused before BEGIN, so nothing is written when the pictures could not all be kept.
    if (!pictures.empty() && !*keeps_pages)
        return Status::failure(server_error::kServer, QStringLiteral("Ce serveur ne peut pas encore garder les images de l'examen : "
                                                                     "demandez à l'administrateur d'y installer la dernière "
                                                                     "version des tables de VOXA."));
    PgConnection& connection = **pg;
    const PgRun run = [&](const char* sql, const QVector<PgParam>& params) { return connection.exec(sql, params); };
    // One transaction: the exam is published whole, with its scale and pictures, or not at all.
    if (auto begun = run("BEGIN", {}); !begun)
        return begun.status();
    // The lambda returns at the first failure; the ROLLBACK after it is sent only while the
    // connection is still up, and its own result is ignored.
    const Status published = [&]() -> Status {
        auto made = run("SELECT voxa.publish($1, ARRAY(SELECT jsonb_array_elements_text($2::jsonb)), $3::jsonb, $4::jsonb, "
                        "$5::jsonb, $6)",
                        {address.exam, json_text(fields), questions_text(exam.questions), json_text(candidates_json(exam.marks)),
                         json_text(history_json(history)), replace ? QStringLiteral("true") : QStringLiteral("false")});
        if (!made)
            return made.status();
        // The id of the exam just published or replaced, used by every write that follows.
        const int id = int(made->integer(0, 0));
        // The scale when the exam has one and the database can keep it.
        if (exam.mark_scale && *keeps_scales)
            if (auto scale = put_mark_scale(run, id, *exam.mark_scale, *keeps_sheet); !scale)
                return scale.status();
        ExamPictures on_server = pictures;
        if (!*keeps_sheet)
            on_server.sheet_pages.clear(); // the sheets' pages are then computed, as before they were kept
        // Renumbering happens before filtering because copies_not_kept() compares copy numbers
        // only, and the copies that remain must name the server's candidates.
        auto copies = copies_on_server(run, id, exam.marks, pictures.copies);
        if (!copies)
            return copies.status();
        on_server.copies = std::move(copies).value();
        if (replace) {
            auto added = copies_not_kept(run, id, std::move(on_server.copies));
            if (!added)
                return added.status();
            on_server.copies = std::move(added).value();
        }
        if (Status copied = put_pictures(run, id, on_server); !copied)
            return copied;
        auto committed = run("COMMIT", {});
        return committed ? Status() : committed.status();
    }();
    if (!published && connection.connected())
        (void)run("ROLLBACK", {});
    return published;
}

// A lost connection, or one the server ended since the last statement, is connected again once
// before the statement.
Result<PgRows> ServerStore::exec(const char* sql, const QVector<PgParam>& params, bool* sent)
{
    // alive() catches a connection the server ended since the last statement. One reconnect is
    // tried, and its failure is returned without sending the statement.
    if (!pg_->alive())
        if (Status again = pg_->reconnect(); !again)
            return again;
    return pg_->exec(sql, params, sent);
}

Result<StoredExam> ServerStore::read_all()
{
    // One statement, one snapshot: the barême, the rows and the revision are of one moment.
    // A row's marks as JSON (Infinity and NaN come as strings); an array whose first index is
    // not 1 (written by another tool) is read index by index, never shifted.
    auto rows = exec("SELECT 0, revision, array_to_json(field_names)::text, questions::text FROM voxa.exams WHERE id = $1 "
                     "UNION ALL SELECT 1, id, reference, array_to_json(CASE WHEN array_lower(marks, 1) = 1 THEN marks "
                     "ELSE ARRAY(SELECT marks[i] FROM generate_series(1, array_upper(marks, 1)) AS i) END)::text "
                     "FROM voxa.candidates WHERE exam = $1 "
                     "UNION ALL SELECT 2, question, login, NULL FROM voxa.takers WHERE exam = $1 ORDER BY 1, 2",
                     {int_param(exam_id_)});
    if (!rows)
        return rows.status();
    // ORDER BY 1, 2 puts the exam row, tagged 0, first. No rows, or a candidate row first, means
    // the exam row is gone.
    if (rows->rows() == 0 || rows->integer(0, 0) != 0)
        return Error{server_error::kExamMissing, QStringLiteral("L'examen « ") + address_.exam
                                                     + QStringLiteral(" » a été retiré du serveur."), {}};
    StoredExam exam;
    exam.revision = rows->integer(0, 1);
    takers_changed_ = false; // the takers come with this read
    scale_changed_ = false;  // and so does the scale
    for (const QJsonValue& name : QJsonDocument::fromJson(rows->text(0, 2).toUtf8()).array())
        exam.marks.field_names << name.toString();
    for (const QJsonValue& q : QJsonDocument::fromJson(rows->text(0, 3).toUtf8()).array())
        exam.questions << question_of(q.toObject());
    // Kept for write_mark()'s field check and for takers_changed(), which sizes its list by the
    // question count.
    field_count_ = int(exam.marks.field_names.size());
    const int numbers = exam.marks.number_count();
    QVector<float> values(numbers);
    question_count_ = int(exam.questions.size());
    exam.takers = QStringList(question_count_, QString());
    // Rows tagged 2 are takers; the remaining rows, tagged 1, are candidates, with their id in
    // column 1 and their reference in column 2.
    for (int i = 1; i < rows->rows(); ++i) {
        if (rows->integer(i, 0) == 2) {
            set_taker(&exam.takers, rows->integer(i, 1), rows->text(i, 2));
            continue;
        }
        const qint64 id = rows->integer(i, 1);
        const QJsonArray marks = QJsonDocument::fromJson(rows->text(i, 3).toUtf8()).array();
        for (int field = 0; field < numbers; ++field) {
            // Each cell starts as NaN and keeps it when it is past the array's end, null, or odd.
            const QJsonValue mark = marks.at(field); // Undefined past the end
            values[field] = std::nanf("");
            if (mark.isDouble() && typable(float(mark.toDouble())))
                values[field] = float(mark.toDouble());
            else if (mark.isDouble() || mark.isString()) // a cell no teacher could have typed reads as Null
                exam.odd_values.append({id, field + 1, mark.isString() ? mark.toString() : QString::number(mark.toDouble())});
        }
        exam.marks.append_row(id, rows->text(i, 2), values.constData());
    }
    // The scale is read by its own statement, after the rows.
    if (Status scale = read_mark_scale(&exam); !scale)
        return scale;
    return exam;
}

Status ServerStore::read_mark_scale(StoredExam* exam)
{
    if (!keeps_mark_scales_)
        return {};
    // The maximum column is read only where the sheet pages' block exists; a NULL maximum comes
    // back as 0 through coalesce.
    auto row = keeps_sheet_pages_
                   ? exec("SELECT scale, step, up, incomplete, coalesce(maximum, 0) FROM voxa.mark_scales WHERE exam = $1",
                          {int_param(exam_id_)})
                   : exec("SELECT scale, step, up, incomplete FROM voxa.mark_scales WHERE exam = $1", {int_param(exam_id_)});
    if (!row)
        return row.status();
    if (row->rows() == 0)
        return {};
    MarkScale scale;
    scale.scale = int(row->integer(0, 0));
    // A step value the program does not know falls back to Hundredth.
    scale.step = step_of_hundredths(int(row->integer(0, 1))).value_or(RoundingStep::Hundredth);
    scale.up = row->text(0, 2) == QLatin1String("t");
    scale.incomplete = row->text(0, 3);
    if (keeps_sheet_pages_)
        scale.maximum = row->text(0, 4).toFloat(); // the table's check keeps it within bounds
    exam->mark_scale = scale;
    return {};
}

Result<ExamStore::ScaleLook> ServerStore::mark_scale_changed()
{
    if (!scale_changed_)
        return ScaleLook{};
    // When the row has been deleted, this gives ScaleLook{true} with no scale, so the change is
    // still reported.
    StoredExam exam;
    if (Status read = read_mark_scale(&exam); !read)
        return read;
    // The flag is cleared only after a successful read, so a failed read is tried again on the
    // next call.
    scale_changed_ = false;
    return ScaleLook{true, exam.mark_scale};
}

Status ServerStore::write_mark_scale(const MarkScale& scale)
{
    if (!keeps_mark_scales_)
        return Status::failure(server_error::kServer,
                               QStringLiteral("Ce serveur ne peut pas encore garder l'échelle des notes : demandez à "
                                              "l'administrateur d'y installer la dernière version des tables de VOXA."));
    // The same write as in publish(); only the refusal's wording differs from owners_only().
    auto written = put_mark_scale(runner(), exam_id_, scale, keeps_sheet_pages_);
    if (!written && written.error().number == server_error::kNotAllowed)
        return Status::failure(server_error::kNotAllowed,
                               QStringLiteral("Seul le propriétaire de l'examen peut changer l'échelle des notes."));
    return written ? Status() : written.status();
}

Status ServerStore::write_questions(const QVector<BaremeQuestion>& questions)
{
    auto written = exec("SELECT voxa.write_questions($1, $2::jsonb)", {int_param(exam_id_), questions_text(questions)});
    return written ? Status() : written.status();
}

Result<bool> ServerStore::request_stored(qint64 request)
{
    // The history records the random request id that write_mark() sent, so this tells whether that
    // write was committed.
    auto found = exec("SELECT 1 FROM voxa.history WHERE exam = $1 AND request = $2", {int_param(exam_id_), int_param(request)});
    if (!found)
        return found.status();
    return found->rows() > 0;
}

// A session whose connection was lost may still be running the statement it was sent, and commit
// it after a look-up on a new session found nothing. It is given a moment to end by itself (the
// write then stands), then ended (same login): a session whose client vanished from the network
// would wait for it for hours.
Result<bool> ServerStore::session_ended(const PgSession& session)
{
    const QVector<PgParam> params{int_param(session.pid), session.started};
    // The session is polled up to 25 times, 20 ms apart, about half a second. Its pid and start
    // time together identify it, so a reused pid is not mistaken for it.
    for (int tries = 0; tries < 25; ++tries) {
        auto found = exec("SELECT 1 FROM pg_stat_activity WHERE pid = $1 AND backend_start = $2::timestamptz", params);
        if (!found)
            return found.status();
        if (found->rows() == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // pg_terminate_backend waits up to 2000 ms. No row means the session had ended by itself
    // meanwhile, which also counts as ended.
    auto ended = exec("SELECT pg_terminate_backend(pid, 2000) FROM pg_stat_activity "
                      "WHERE pid = $1 AND backend_start = $2::timestamptz AND usename = session_user",
                      params);
    if (!ended)
        return ended.status();
    return ended->rows() == 0 || ended->text(0, 0) == QLatin1String("t");
}

Result<Refusal> ServerStore::write_mark(const Change& change)
{
    // Field 0 is the reference and is never written as a mark. Before read_all() has set
    // field_count_, it is 0 and only the lower bound is checked.
    if (change.field < 1 || (field_count_ > 0 && change.field >= field_count_))
        return Error{server_error::kServer, QStringLiteral("Champ introuvable : ") + QString::number(change.field), {}};
    // Shifting right by one keeps 63 random bits, so the request id fits a signed bigint and is
    // never negative.
    const qint64 request = qint64(QRandomGenerator::global()->generate64() >> 1);
    bool sent = false;
    auto written = exec("SELECT outcome, value_now FROM voxa.write_mark($1, $2, $3, $4, $5, $6, $7)",
                        {int_param(exam_id_), int_param(change.candidate), int_param(change.field),
                         number_param(change.old_value), number_param(change.new_value), change.source, int_param(request)},
                        &sent);
    if (!written) {
        if (written.error().number != server_error::kUnreachable)
            return written.status();
        // When the statement was never sent, the note surely was not written.
        if (!sent)
            return lost_connection(QStringLiteral("La note n'a pas été écrite."));
        // The reply was lost: the history tells whether the write was committed, once the session
        // it was sent on has ended.
        // A server that cannot be reached is not asked twice: the window has waited enough.
        const auto ended = session_ended(pg_->sent_on());
        auto stored = ended ? request_stored(request) : Result<bool>(ended.status());
        if (stored && *stored)
            return Refusal{};
        return lost_connection(stored && *ended ? QStringLiteral("La note n'a pas été écrite.")
                                                : QStringLiteral("La note n'a peut-être pas été écrite."));
    }
    // Outcome 0 is a success. Outcome 1 is a refusal carrying the server's value_now as a mark.
    // Any other code is a refusal with no value and its third flag set.
    switch (written->integer(0, 0)) {
    case 0:
        return Refusal{};
    case 1:
        return Refusal{true, number_of(*written, 0, 1), false};
    default:
        return Refusal{true, std::nullopt, true};
    }
}

Result<QString> ServerStore::take_questions(int first, int last)
{
    // first and last count from 0 here and from 1 on the server. The server's answer is returned
    // as text, unread.
    auto taken = exec("SELECT voxa.take_questions($1, $2, $3)", {int_param(exam_id_), int_param(first + 1), int_param(last + 1)});
    if (!taken)
        return taken.status();
    takers_changed_ = true; // this login's own notification is not delivered to it
    return taken->text(0, 0);
}

Result<std::optional<float>> ServerStore::read_mark(qint64 candidate, int field)
{
    // field is used directly as the array index, so field 1 reads marks[1].
    auto read = exec("SELECT marks[$3] FROM voxa.candidates WHERE id = $2 AND exam = $1",
                     {int_param(exam_id_), int_param(candidate), int_param(field)});
    if (!read)
        return read.status();
    // No row means the candidate was deleted, or does not belong to this exam.
    if (read->rows() == 0)
        return gone();
    return number_of(*read, 0, 0);
}

Result<QVector<qint64>> ServerStore::add_candidates(const QStringList& references, const QString& source)
{
    QJsonArray list;
    for (const QString& reference : references)
        list.append(reference);
    auto added = exec("SELECT voxa.add_candidates($1, ARRAY(SELECT v FROM jsonb_array_elements_text($2::jsonb) "
                      "WITH ORDINALITY AS t(v, n) ORDER BY n), $3)::text",
                      {int_param(exam_id_), json_text(list), source});
    if (!added)
        return added.status();
    QVector<qint64> ids;
    const QString text = added->text(0, 0);
    // The array comes as text such as "{41,42}": the braces are stripped and the ids are split on
    // commas, giving 41 and 42. "{}" gives no ids.
    for (const QString& id : text.mid(1, text.size() - 2).split(u',', Qt::SkipEmptyParts))
        ids << id.toLongLong();
    return ids;
}

Result<bool> ServerStore::rename_candidate(qint64 candidate, const QString& old_reference, const QString& reference)
{
    auto renamed = exec("SELECT outcome, reference_now FROM voxa.rename_candidate($1, $2, $3, $4)",
                        {int_param(exam_id_), int_param(candidate), old_reference, reference});
    if (!renamed)
        return renamed.status();
    // Outcome 0 gives true and 1 gives false. Outcome 2 means the candidate is gone. Any other
    // code means the candidate was renamed elsewhere, and the server's current reference is
    // quoted.
    switch (renamed->integer(0, 0)) {
    case 0:
        return true;
    case 1:
        return false;
    case 2:
        return gone();
    default:
        return Error{store_error::kConflict, QStringLiteral("Le candidat ") + old_reference
                                                 + QStringLiteral(" a été renommé ailleurs en ") + renamed->text(0, 1) + u'.', {}};
    }
}

Status ServerStore::delete_candidate(qint64 candidate, const QString& reference)
{
    auto erased = exec("SELECT voxa.delete_candidate($1, $2, $3)", {int_param(exam_id_), int_param(candidate), reference});
    if (!erased)
        return erased.status();
    // Any answer other than 't' is taken as a candidate already deleted.
    if (erased->text(0, 0) != QLatin1String("t"))
        return gone();
    return {};
}

// A host that does not answer holds the caller for the connection's timeout (5 s): the window's
// looks try again after 1, 2, 4 … 30 s, while a teacher's own action always tries at once.
Status ServerStore::reconnect_spaced()
{
    if (retry_ms_ > 0 && last_try_.isValid() && last_try_.elapsed() < retry_ms_)
        return lost_connection();
    Status again = pg_->reconnect();
    last_try_.start();
    // The wait doubles on each failure, starting at 1000 ms and capped at 30000: 1000, 2000, 4000,
    // …, 30000. A success resets it to 0.
    retry_ms_ = again ? 0 : std::min(std::max(2 * retry_ms_, 1000), 30000);
    return again;
}

Result<bool> ServerStore::changed_elsewhere()
{
    if (!pg_->connected()) {
        if (Status again = reconnect_spaced(); !again)
            return again;
    } else {
        // A statement from a teacher's action reconnected through exec(), so any spacing still
        // pending is dropped.
        retry_ms_ = 0; // connected again by a teacher's action
    }
    auto notified = pg_->take_notifications();
    if (!notified) {
        if (Status again = reconnect_spaced(); !again)
            return again;
        // After a successful reconnect, the notifications that could not be read count as none;
        // missed_, set by the on-connect hook, still reports a change.
        notified = QStringList{};
    }
    // A reconnection may have missed a change of takers too.
    takers_changed_ = takers_changed_ || missed_ || notified->contains(kTakersPayload);
    scale_changed_ = scale_changed_ || missed_ || notified->contains(kScalePayload);
    pictures_changed_ = pictures_changed_ || missed_ || notified->contains(kPicturesPayload);
    // true when a reconnection may have missed something, or when any notification came, whatever
    // its payload.
    const bool changed = missed_ || !notified->isEmpty();
    missed_ = false;
    return changed;
}

Result<std::optional<QStringList>> ServerStore::takers_changed()
{
    // No change gives an empty optional; the flag is cleared only after a successful read.
    if (!takers_changed_)
        return std::optional<QStringList>{};
    auto rows = exec("SELECT question, login FROM voxa.takers WHERE exam = $1", {int_param(exam_id_)});
    if (!rows)
        return rows.status();
    takers_changed_ = false;
    // Sized by the question count of the last read_all(), so a takers row for a later question is
    // dropped by set_taker().
    QStringList takers(question_count_, QString());
    for (int i = 0; i < rows->rows(); ++i)
        set_taker(&takers, rows->integer(i, 0), rows->text(i, 1));
    return std::optional<QStringList>{takers};
}

Result<QVector<Change>> ServerStore::changes_since(qint64 revision)
{
    // The time is converted to epoch milliseconds on the server and read back as UTC. The author
    // is file_author when set, else author.
    auto rows = exec("SELECT revision, (extract(epoch FROM time) * 1000)::bigint, candidate, reference, field, old_value, "
                     "new_value, old_reference, new_reference, source, coalesce(file_author, author) FROM voxa.history "
                     "WHERE exam = $1 AND revision > $2 ORDER BY revision",
                     {int_param(exam_id_), int_param(revision)});
    if (!rows)
        return rows.status();
    QVector<Change> changes;
    changes.reserve(rows->rows());
    for (int i = 0; i < rows->rows(); ++i) {
        Change c;
        c.revision = rows->integer(i, 0);
        c.time = QDateTime::fromMSecsSinceEpoch(rows->integer(i, 1), Qt::UTC);
        c.candidate = rows->integer(i, 2);
        c.field = int(rows->integer(i, 4));
        c.source = rows->text(i, 9);
        c.author = rows->text(i, 10);
        if (c.field != kReferenceField) {
            c.reference = rows->text(i, 3);
            c.old_value = number_of(*rows, i, 5);
            c.new_value = number_of(*rows, i, 6);
        } else {
            // The inverse of history_json(): no old reference means Added, both references mean
            // Renamed, and an old reference alone means Deleted.
            const bool had_old = !rows->null(i, 7), has_new = !rows->null(i, 8);
            c.kind = !had_old ? Change::Kind::Added : has_new ? Change::Kind::Renamed : Change::Kind::Deleted;
            c.old_reference = had_old ? rows->text(i, 7) : QString();
            c.reference = has_new ? rows->text(i, 8) : QString();
        }
        changes << c;
    }
    return changes;
}

Result<QVector<ExamMember>> ServerStore::members()
{
    // The second column tells whether the member's role is owner, and the third whether the member
    // is the exam's own owner.
    auto rows = exec("SELECT m.login, m.role = 'owner', m.login = e.owner FROM voxa.exam_members m "
                     "JOIN voxa.exams e ON e.id = m.exam WHERE m.exam = $1 ORDER BY m.login",
                     {int_param(exam_id_)});
    if (!rows)
        return rows.status();
    QVector<ExamMember> found;
    for (int i = 0; i < rows->rows(); ++i)
        found << ExamMember{rows->text(i, 0), rows->text(i, 1) == QLatin1String("t"), rows->text(i, 2) == QLatin1String("t")};
    return found;
}

Status ServerStore::set_member(const QString& login, bool owner)
{
    // The role is sent as the text "owner" or "marker".
    auto set = exec("SELECT voxa.set_member($1, $2, $3)",
                    {int_param(exam_id_), login, owner ? QStringLiteral("owner") : QStringLiteral("marker")});
    return set ? Status() : set.status();
}

Status ServerStore::remove_member(const QString& login)
{
    auto removed = exec("SELECT voxa.remove_member($1, $2)", {int_param(exam_id_), login});
    if (!removed)
        return removed.status();
    // Any answer other than 't' means the login was not a member, which is reported as a conflict.
    if (removed->text(0, 0) != QLatin1String("t"))
        return Status::failure(store_error::kConflict,
                               QStringLiteral("Le compte ") + login + QStringLiteral(" n'est pas membre de cet examen."));
    return {};
}
