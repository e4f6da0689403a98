/*
 * Tests the optional sections written after the last question: QCM definitions and comment banks,
 * each attached to a question label. The file is written byte for byte when those sections are
 * present and as before when they are empty. read_bareme() reads them back, while the plain
 * question reader reads only the questions. Blank lines, either section order and a missing final
 * line end are accepted, and malformed text is refused with its line number. Data that could not
 * be read back is refused at write time, keeping the previous file. The last tests cover the rule
 * text format and how Bareme keeps definitions attached through replace, remove and load.
 */
#include "bareme/bareme_file.h"
#include "bareme/qcm_text.h"
#include "bareme/read_bareme.h"

#include "fixtures.h"
#include "test_env.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// The definition of tests/data/maths_sections.brm: question 2, four choices, B right.
QcmQuestion example_qcm()
{
    QcmQuestion qcm;
    qcm.choices = 4;
    // right is a bit mask over the choices, bit 0 being A. Here 1 << 1 marks B, matching the "B"
    // in the fixture.
    qcm.right = 1 << 1;
    qcm.rule.b = 2;
    qcm.rule.m = -0.5;
    qcm.rule.e = 0;
    qcm.boxes = {{412, 1180}, {412, 1260}, {412, 1340}, {412, 1420}};
    return qcm;
}

// The example barême with the sections of tests/data/maths_sections.brm.
Bareme example_with_sections(const QString& dir)
{
    Bareme bareme = example_bareme(dir);
    EXPECT_TRUE(bareme.set_qcm("2", example_qcm()));
    CommentBank bank;
    // Bank texts are indexed from 0, while the file numbers them from 1. texts[0] is written as
    // Numéro=1 and texts[2] as Numéro=3.
    bank.texts[0] = QString::fromUtf8("Unité manquante");
    bank.texts[2] = "Bon raisonnement, erreur de calcul";
    EXPECT_TRUE(bareme.set_comment_bank("1a", bank));
    return bareme;
}

QVector<BaremeQuestion> questions_of(const Bareme& bareme)
{
    QVector<BaremeQuestion> list;
    for (int i = 0; i < bareme.count(); ++i)
        list << bareme.get(i);
    return list;
}

class BaremeSectionsTest : public testing::Test {
protected:
    QTemporaryDir tmp;
    QString dir() const { return tmp.path() + "/june"; }
    QString path() const { return dir() + "/maths.brm"; }
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(dir())); }
    QByteArray with_sections() const { return file_bytes(test_data("maths_sections.brm")); }
};

TEST_F(BaremeSectionsTest, WritesTheSectionsAfterTheLastQuestionByteForByte)
{
    Bareme bareme = example_with_sections(dir());
    ASSERT_TRUE(write_bareme_file(bareme, path()).ok());
    EXPECT_EQ(file_bytes(path()), with_sections());
}

TEST_F(BaremeSectionsTest, ABaremeWithoutThemIsWrittenAsBefore)
{
    Bareme bareme = example_with_sections(dir());
    // Dropping the QCM and storing an empty bank leaves no section to write, so the output must
    // equal the plain maths.brm.
    bareme.remove_qcm("2");
    ASSERT_TRUE(bareme.set_comment_bank("1a", CommentBank{}));
    ASSERT_TRUE(write_bareme_file(bareme, path()).ok());
    EXPECT_EQ(file_bytes(path()), file_bytes(test_data("maths.brm")));
}

TEST_F(BaremeSectionsTest, ReadsThemBack)
{
    write_bytes(path(), with_sections());
    Bareme read;
    const Status status = read_bareme(read, path());
    ASSERT_TRUE(status.ok()) << status.message().toStdString();
    const Bareme expected = example_with_sections(dir());
    EXPECT_EQ(questions_of(read), questions_of(expected));
    EXPECT_EQ(read.qcm_questions(), expected.qcm_questions());
    EXPECT_EQ(read.comment_banks(), expected.comment_banks());
    EXPECT_FALSE(read.modified());
}

// What reconciling a correction with its file reads: the questions, then nothing more.
TEST_F(BaremeSectionsTest, TheQuestionReaderReadsTheSameQuestions)
{
    // The reader stops after the declared questions, so the sections that follow must not change
    // what it returns.
    for (const char* fixture : {"maths.brm", "maths_sections.brm"}) {
        SCOPED_TRACE(fixture);
        write_bytes(path(), file_bytes(test_data(fixture)));
        BaremeFileReader reader;
        ASSERT_TRUE(reader.open_with_header(path()).ok());
        auto count = reader.read_count();
        ASSERT_TRUE(count.ok());
        QVector<BaremeQuestion> questions;
        for (int i = 0; i < *count; ++i) {
            auto question = reader.read_question();
            ASSERT_TRUE(question.ok());
            questions << *question;
        }
        EXPECT_EQ(questions, questions_of(example_bareme(dir())));
    }
}

TEST_F(BaremeSectionsTest, BlankLinesAndEitherOrderReadTheSame)
{
    const QByteArray bytes = with_sections();
    // The QCM section is written before the comments, so bytes.mid(qcm, comments - qcm) is the QCM
    // section alone and bytes.mid(comments) runs to the end.
    const qsizetype comments = bytes.indexOf("## VOXA - Commentaires");
    const qsizetype qcm = bytes.indexOf("## VOXA - QCM");
    const QByteArray questions = bytes.left(qcm);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"blank lines between and after", questions + bytes.mid(qcm, comments - qcm) + "\r\n  \r\n" + bytes.mid(comments) + "\r\n"},
        {"comments first", questions + bytes.mid(comments) + bytes.mid(qcm, comments - qcm)},
        {"no final line end", bytes.chopped(2)},
    };
    const Bareme expected = example_with_sections(dir());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(path(), c.bytes);
        Bareme read;
        const Status status = read_bareme(read, path());
        ASSERT_TRUE(status.ok()) << status.message().toStdString();
        EXPECT_EQ(read.qcm_questions(), expected.qcm_questions());
        EXPECT_EQ(read.comment_banks(), expected.comment_banks());
    }
}

TEST_F(BaremeSectionsTest, RoundTrips)
{
    Bareme bareme = numbered_bareme(12, dir());
    QcmQuestion by_box;
    by_box.choices = 10;
    // Bits 0, 2, 5 and 9 are set, marking A, C, F and J out of ten choices.
    by_box.right = 0b1000100101;
    // Fields in order: kind, mode, b, m, v, optional e, plancher, noircir, neutralisee.
    by_box.rule = {QcmKind::Multiple, QcmMode::ParCase, 1.75, -0.125, 0.5, std::nullopt, -1, false, true};
    by_box.box_side = 800;
    QcmQuestion negative = by_box;
    negative.choices = 2;
    negative.right = 0b10;
    negative.rule.mode = QcmMode::Negatifs;
    // b sits at a million, the edge beyond which the reader refuses points.
    negative.rule.b = 1e6;
    negative.rule.m = -0.1;
    // The second box uses the largest coordinate allowed, testing the upper bound.
    negative.boxes = {{0, 0}, {qcm::kMaxCoordinate, 7}};
    negative.box_side = 200;
    ASSERT_TRUE(bareme.set_qcm("Q01", by_box));
    ASSERT_TRUE(bareme.set_qcm("Q12", negative));
    CommentBank bank;
    // Semicolons, an equals sign and Windows-1252 letters beyond ASCII must pass through a comment
    // unchanged.
    bank.texts[8] = QString::fromUtf8("« Œuvre » ; 100 € ; a=b;c");
    ASSERT_TRUE(bareme.set_comment_bank("Q07", bank));

    ASSERT_TRUE(write_bareme_file(bareme, path()).ok());
    Bareme read;
    const Status status = read_bareme(read, path());
    ASSERT_TRUE(status.ok()) << status.message().toStdString();
    EXPECT_EQ(read.qcm_questions(), bareme.qcm_questions());
    EXPECT_EQ(read.comment_banks(), bareme.comment_banks());
    // Writing what was read must reproduce the same bytes.
    ASSERT_TRUE(write_bareme_file(read, dir() + "/again.brm").ok());
    EXPECT_EQ(file_bytes(dir() + "/again.brm"), file_bytes(path()));
}

TEST_F(BaremeSectionsTest, AMalformedSectionIsRefusedNamingItsLine)
{
    const QByteArray sample = with_sections();
    const auto changed = [&](const char* from, const char* to) {
        // Checks that the original text exists, so a fixture change cannot leave a case testing an
        // unchanged file.
        EXPECT_TRUE(sample.contains(from)) << from;
        return QByteArray(sample).replace(from, to);
    };
    const struct {
        const char* name;
        QByteArray bytes;
        int line; // counted in tests/data/maths_sections.brm
    } cases[] = {
        {"text after the last question", sample.left(sample.indexOf("## VOXA - QCM")) + "bonjour\r\n", 34},
        {"unknown section", changed("## VOXA - Commentaires", "## VOXA - Notes"), 50},
        {"section twice", changed("## VOXA - Commentaires - Version : 00.100", "## VOXA - QCM - Version : 00.100"), 50},
        {"newer version", changed("QCM - Version : 00.100", "QCM - Version : 00.200"), 34},
        {"count not a number", changed("NombreQCM=\r\n1", "NombreQCM=\r\nun"), 36},
        {"negative count", changed("NombreQCM=\r\n1", "NombreQCM=\r\n-1"), 36},
        {"count beyond the records", changed("NombreQCM=\r\n1", "NombreQCM=\r\n2"), 50},
        {"record numbered wrong", changed("n\xb0 :  0\r\nNomQuestion=\r\n\"2\"", "n\xb0 :  1\r\nNomQuestion=\r\n\"2\""), 37},
        {"label changed", changed("Choix=", "Choice="), 40},
        {"unknown question", changed("\"2\"\r\nChoix", "\"9\"\r\nChoix"), 39},
        {"name without quotes", changed("\"2\"\r\nChoix", "2\r\nChoix"), 39},
        {"a letter skipped", changed("\"A;B;C;D\"", "\"A;B;D\""), 41},
        {"one choice", changed("\"A;B;C;D\"", "\"A\""), 41},
        {"eleven choices", changed("\"A;B;C;D\"", "\"A;B;C;D;E;F;G;H;I;J;K\""), 41},
        {"right letter beyond the choices", changed("\"B\"", "\"E\""), 43},
        {"right letter twice", changed("\"B\"", "\"B;B\""), 43},
        {"no right letter", changed("\"B\"", "\"\""), 43},
        {"two right for a unique answer", changed("\"B\"", "\"A;B\""), 45},
        {"unknown kind", changed("\"unique;", "\"unik;"), 45},
        {"unknown key", changed("plancher=0", "plnacher=0"), 45},
        {"key twice", changed("b=2;", "b=2;b=3;"), 45},
        {"not key=value", changed("b=2;", "b2;"), 45},
        {"number with an exponent", changed("b=2;", "b=2e1;"), 45},
        {"number with a blank", changed("b=2;", "b= 2;"), 45},
        {"mode for a unique answer", changed("unique;", "unique;mode=parcase;"), 45},
        {"noircir neither 0 nor 1", changed("noircir=1", "noircir=2"), 45},
        {"floor above b", changed("plancher=0", "plancher=3"), 45},
        {"points beyond a million", changed("m=-0,5", "m=-1000001"), 45},
        {"three boxes for four choices", changed(";412,1420\"", "\""), 47},
        {"a box without y", changed("412,1180;", "412;"), 47},
        {"a box left of the page", changed("412,1180;", "-412,1180;"), 47},
        {"side too small", changed("Case=\r\n450", "Case=\r\n150"), 49},
        {"side not whole", changed("Case=\r\n450", "Case=\r\n4,5"), 49},
        {"comment number 0", changed("Num\xe9ro=\r\n1", "Num\xe9ro=\r\n0"), 57},
        {"comment number 10", changed("Num\xe9ro=\r\n1", "Num\xe9ro=\r\n10"), 57},
        {"comment number twice", changed("Num\xe9ro=\r\n3", "Num\xe9ro=\r\n1"), 64},
        {"empty comment", changed("\"Unit\xe9 manquante\"", "\"\""), 59},
        {"a quote inside a comment", changed("\"Unit\xe9 manquante\"", "\"Unit\xe9 \"manquante\""), 59},
        {"a carriage return inside a comment", changed("\"Unit\xe9 manquante\"", "\"Unit\xe9\rmanquante\""), 59},
        {"comment on an unknown question", changed("\"1a\"\r\nNum\xe9ro=\r\n1", "\"1b\"\r\nNum\xe9ro=\r\n1"), 55},
        {"not Windows-1252", changed("Unit\xe9", "Unit\x81"), 59},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(path(), c.bytes);
        Bareme read;
        const Status status = read_bareme(read, path());
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().number, file_error::kTypeMismatch);
        // The trailing space keeps "ligne 4" from matching inside "ligne 45".
        EXPECT_TRUE(status.error().description.contains(QString("ligne %1 ").arg(c.line)))
            << status.error().description.toStdString();
        // source holds the file path, so the message names the file.
        EXPECT_EQ(status.error().source, path()) << "the message names the file";
    }
}

TEST_F(BaremeSectionsTest, AFileCutInASectionIsRefusedNamingItsLastLine)
{
    const QByteArray sample = with_sections();
    write_bytes(path(), sample.left(sample.indexOf("\"unique")));
    Bareme read;
    const Status status = read_bareme(read, path());
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().number, file_error::kInputPastEnd);
    EXPECT_TRUE(status.error().description.contains("ligne 44")) << status.error().description.toStdString();
}

TEST_F(BaremeSectionsTest, WhatCouldNotBeReadBackIsNotWritten)
{
    const struct {
        const char* name;
        // Captureless lambdas convert to this plain function pointer.
        void (*change)(Bareme&);
        const char* said;
    } cases[] = {
        {"one choice", [](Bareme& b) { QcmQuestion q = example_qcm(); q.choices = 1; q.boxes.clear(); (void)b.set_qcm("2", q); },
         "Question à choix multiples 2 : une question a de 2 à 10 choix."},
        {"a box missing", [](Bareme& b) { QcmQuestion q = example_qcm(); q.boxes.removeLast(); (void)b.set_qcm("2", q); },
         "Question à choix multiples 2 : il faut une case par choix (4), ou aucune."},
        {"a quote in a comment", [](Bareme& b) { CommentBank bank; bank.texts[4] = "dit \"non\""; (void)b.set_comment_bank("2", bank); },
         "Guillemet ou retour à la ligne interdit dans la section « Commentaires » : dit \"non\""},
        {"a line break in a comment", [](Bareme& b) { CommentBank bank; bank.texts[4] = "deux\nlignes"; (void)b.set_comment_bank("2", bank); },
         "Guillemet ou retour à la ligne interdit dans la section « Commentaires » : deux\nlignes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous bytes must survive every refused write, and modified must stay true.
        write_bytes(path(), "previous");
        Bareme bareme = example_with_sections(dir());
        c.change(bareme);
        const Status status = write_bareme_file(bareme, path());
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().description, QString::fromUtf8(c.said));
        EXPECT_EQ(file_bytes(path()), QByteArray("previous"));
        EXPECT_TRUE(bareme.modified());
    }
}

// Numbers are read with a comma or a dot and written with a comma.
TEST(QcmText, RuleTexts)
{
    const struct {
        const char* text;
        QcmRule rule;
        const char* written; // empty: as read
    } cases[] = {
        {"unique;b=2;m=-0,5;v=0;e=0;plancher=0;noircir=1", {QcmKind::Unique, QcmMode::ToutOuRien, 2, -0.5, 0, 0.0, 0, true, false}, ""},
        {"unique;b=2;m=-0.5;v=0;plancher=0;noircir=1", {QcmKind::Unique, QcmMode::ToutOuRien, 2, -0.5, 0, std::nullopt, 0, true, false},
         "unique;b=2;m=-0,5;v=0;plancher=0;noircir=1"},
        {"unique", {}, "unique;b=1;m=0;v=0;plancher=0;noircir=1"},
        {"multiple;mode=negatifs;b=4;m=-1;v=0;plancher=-2;noircir=0;neutralisee=1",
         {QcmKind::Multiple, QcmMode::Negatifs, 4, -1, 0, std::nullopt, -2, false, true}, ""},
        {"multiple;plancher=0.25;b=1,5;mode=parcase", {QcmKind::Multiple, QcmMode::ParCase, 1.5, 0, 0, std::nullopt, 0.25, true, false},
         "multiple;mode=parcase;b=1,5;m=0;v=0;plancher=0,25;noircir=1"},
        {"multiple;neutralisee=0", {QcmKind::Multiple, QcmMode::ToutOuRien, 1, 0, 0, std::nullopt, 0, true, false},
         "multiple;mode=toutourien;b=1;m=0;v=0;plancher=0;noircir=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto rule = parse_rule(c.text);
        ASSERT_TRUE(rule.ok()) << rule.message().toStdString();
        EXPECT_EQ(*rule, c.rule);
        EXPECT_EQ(rule_text(*rule), QString(*c.written ? c.written : c.text));
    }
    // Refused: an empty text, a capitalised kind, a trailing semicolon, e with multiple, a missing
    // key or value, a missing digit on either side of the comma, a leading plus, an unknown mode
    // and a non-numeric flag.
    for (const char* refused : {"", "Unique", "unique;", "multiple;e=1", "unique;b=", "unique;=2", "unique;b=,5", "unique;b=2,",
                                "unique;b=+2", "multiple;mode=tout", "unique;neutralisee=oui"})
        EXPECT_FALSE(parse_rule(refused).ok()) << refused;
}

TEST(Bareme, DefinitionsAndCommentsFollowTheirQuestion)
{
    Bareme bareme;
    bareme.load({make_question("1", "1"), make_question("2", "2"), make_question("3", "1")});
    QcmQuestion qcm = example_qcm();
    CommentBank bank;
    bank.texts[0] = "vu";
    // A label with no question is refused without touching the modified flag.
    EXPECT_FALSE(bareme.set_qcm("4", qcm)) << "no such question";
    EXPECT_FALSE(bareme.set_comment_bank("4", bank));
    EXPECT_FALSE(bareme.modified());
    ASSERT_TRUE(bareme.set_qcm("2", qcm));
    ASSERT_TRUE(bareme.set_comment_bank("2", bank));
    ASSERT_TRUE(bareme.set_comment_bank("3", bank));
    EXPECT_TRUE(bareme.modified());

    // Renaming question 2 to "2b" carries its QCM and comment bank to the new label.
    bareme.replace(make_question("2b", "2"), 1);
    EXPECT_EQ(bareme.qcm_questions().keys(), QStringList{"2b"});
    EXPECT_EQ(bareme.comment_banks().keys(), QStringList({"2b", "3"}));
    // Removing the question at index 2 ("3") also drops its bank.
    bareme.remove(2);
    EXPECT_EQ(bareme.comment_banks().keys(), QStringList{"2b"});
    ASSERT_TRUE(bareme.set_comment_bank("2b", CommentBank{}));
    EXPECT_TRUE(bareme.comment_banks().isEmpty()) << "an empty bank is none";
    bareme.load({make_question("2b", "2")});
    EXPECT_TRUE(bareme.qcm_questions().isEmpty()) << "a load replaces everything";
}

} // namespace
