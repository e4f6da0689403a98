/*
 * Tests reading and writing .brm files. A write must match the sample byte for byte, a read must
 * return every field, image paths are stored relative to the file's folder, an empty barême must
 * still produce a well-formed file, and damaged files must fail with error codes and descriptions.
 * A failed write must keep the previous file, and a write cut short must report disk full.
 * read_all() drives BaremeFileReader in its required order: open_with_header, then read_count,
 * then read_question once per declared question. It stops at the first failing status. The
 * Windows-1252 codec is also checked against Qt's decoder.
 */
#include "bareme/bareme_file.h"
#include "fail_device.h"

#include "fixtures.h"
#include "test_env.h"
#include "util/cp1252.h"

#include <QBuffer>
#include <QDir>
#include <QStringDecoder>
#include <gtest/gtest.h>

namespace {

class BaremeFileTest : public testing::Test {
protected:
    QTemporaryDir tmp;
    // The barême folder sits one level below the temporary directory, so the "beside" image case
    // can point at a sibling folder.
    QString dir() const { return tmp.path() + "/june"; }
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(dir())); }

    Result<QVector<BaremeQuestion>> read_all(const QString& path)
    {
        BaremeFileReader reader;
        auto header = reader.open_with_header(path);
        if (!header)
            return header.status();
        // The test files are expected to open with a recognised header.
        EXPECT_TRUE(*header);
        auto count = reader.read_count();
        if (!count)
            return count.status();
        QVector<BaremeQuestion> questions;
        for (int i = 0; i < *count; ++i) {
            auto q = reader.read_question();
            if (!q)
                return q.status();
            questions << *q;
        }
        return questions;
    }
};

TEST_F(BaremeFileTest, WritesTheSampleFileByteForByte)
{
    Bareme bareme = example_bareme(dir());
    // The flag is set first so the final check proves that a successful write clears it.
    bareme.set_modified(true);
    const QString path = dir() + "/maths.brm";
    ASSERT_TRUE(write_bareme_file(bareme, path).ok());
    EXPECT_EQ(file_bytes(path), file_bytes(test_data("maths.brm")));
    EXPECT_FALSE(bareme.modified());
}

TEST_F(BaremeFileTest, ReadsBackEveryField)
{
    const QString path = dir() + "/maths.brm";
    write_bytes(path, file_bytes(test_data("maths.brm")));
    auto questions = read_all(path);
    ASSERT_TRUE(questions.ok()) << questions.message().toStdString();
    const Bareme expected = example_bareme(dir());
    ASSERT_EQ(questions->size(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ((*questions)[i], expected.get(i)) << "question " << i;
}

TEST_F(BaremeFileTest, ImagePathsRoundTrip)
{
    const struct {
        const char* name;
        QString image;
        QString read_back;
    } cases[] = {
        {"same folder", dir() + "/p.jpg", dir() + "/p.jpg"},
        {"below", dir() + "/scans/p.jpg", dir() + "/scans/p.jpg"},
        {"beside keeps the ..", tmp.path() + "/images/p.jpg", dir() + "/../images/p.jpg"},
        {"another drive", "D:\\scans\\p.jpg", "D:\\scans\\p.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bareme bareme;
        bareme.load({make_question("1", "1", false, c.image)});
        const QString path = dir() + "/b.brm";
        ASSERT_TRUE(write_bareme_file(bareme, path).ok());
        auto questions = read_all(path);
        ASSERT_TRUE(questions.ok());
        EXPECT_EQ(questions->at(0).FichierGraphique, c.read_back);
    }
}

TEST_F(BaremeFileTest, EmptyBaremeIsHeaderAndZero)
{
    Bareme bareme;
    const QString path = dir() + "/empty.brm";
    ASSERT_TRUE(write_bareme_file(bareme, path).ok());
    // An empty barême is still a complete file: the header line, the NombreQuestions= label and a
    // count of 0, each ending in CRLF.
    EXPECT_EQ(file_bytes(path), *encode_cp1252(kBaremeFileHeader) + "\r\nNombreQuestions=\r\n0\r\n");
    auto questions = read_all(path);
    ASSERT_TRUE(questions.ok());
    EXPECT_TRUE(questions->isEmpty());
}

TEST_F(BaremeFileTest, BadFilesGiveAnErrorWithADescription)
{
    const QByteArray sample = file_bytes(test_data("maths.brm"));
    const struct {
        const char* name;
        QByteArray bytes;
        int error;
    } cases[] = {
        {"ends early", sample.left(sample.indexOf("RectangleSelection")), file_error::kInputPastEnd},
        {"declares ten, holds two", QByteArray(sample).replace("NombreQuestions=\r\n2", "NombreQuestions=\r\n10"),
         file_error::kInputPastEnd},
        {"declares two billion", QByteArray(sample).replace("NombreQuestions=\r\n2", "NombreQuestions=\r\n2147483647"),
         file_error::kInputPastEnd},
        {"text count", QByteArray(sample).replace("NombreQuestions=\r\n2", "NombreQuestions=\r\ndeux"),
         file_error::kTypeMismatch},
        {"text coordinate", QByteArray(sample).replace("12,610,40,220", "12,six,40,220"), file_error::kTypeMismatch},
        {"three coordinates", QByteArray(sample).replace("12,610,40,220", "12,610,40"), file_error::kTypeMismatch},
        {"bad boolean", QByteArray(sample).replace("#FALSE#", "#NON#"), file_error::kTypeMismatch},
        {"unquoted name", QByteArray(sample).replace("\"1a\"", "1a"), file_error::kTypeMismatch},
        {"not Windows-1252", QByteArray(sample).replace("Justifier", "Justi\x81ier"), file_error::kTypeMismatch},
        {"empty file", QByteArray(), file_error::kInputPastEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir() + "/bad.brm";
        write_bytes(path, c.bytes);
        auto questions = read_all(path);
        ASSERT_FALSE(questions.ok());
        EXPECT_EQ(questions.error().number, c.error);
        EXPECT_FALSE(questions.error().description.isEmpty());
    }
}

TEST_F(BaremeFileTest, AFailedWriteLeavesThePreviousFileWhole)
{
    const QString path = dir() + "/maths.brm";
    write_bytes(path, "previous");
    Bareme bareme;
    // The emoji has no Windows-1252 code, so the write fails. The old bytes must survive, and
    // modified stays true.
    bareme.load({make_question("1", "1", false, dir() + "/p.jpg", {0, 0, 1, 1}, {-1, 0, 0, 0}, QString::fromUtf8("emoji 😀"))});
    bareme.set_modified(true);
    EXPECT_FALSE(write_bareme_file(bareme, path).ok());
    EXPECT_EQ(file_bytes(path), QByteArray("previous"));
    EXPECT_TRUE(bareme.modified());

    bareme.load({make_question("1", "1", false, dir() + "/p.jpg", {0, 0, 1, 1}, {-1, 0, 0, 0}, "dit \"non\"")});
    EXPECT_FALSE(write_bareme_file(bareme, path).ok()) << "a double quote cannot be stored";
    // A folder that does not exist also makes the write fail.
    EXPECT_FALSE(write_bareme_file(bareme, tmp.path() + "/missing/folder/x.brm").ok());
}

TEST_F(BaremeFileTest, AWriteCutInTheMiddleReportsTheError)
{
    const Bareme bareme = example_bareme(dir());
    const QString path = dir() + "/maths.brm";
    // A device built with a limit of 100 stops accepting bytes partway through the file. The error
    // must be reported with the disk-full description.
    FailDevice full(100);
    const Status cut = write_bareme(bareme, path, full);
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().description, QString("Plus de place sur le disque"));

    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    ASSERT_TRUE(write_bareme(bareme, path, whole).ok());
    // A copy is taken because bareme is const, and write_bareme_file clears the modified flag of
    // the barême it is given. The buffer's bytes must equal those of a normal write.
    Bareme written = bareme;
    ASSERT_TRUE(write_bareme_file(written, path).ok());
    EXPECT_EQ(whole.data(), file_bytes(path));
}

TEST(Cp1252, MatchesTheSystemDecoder)
{
    QStringDecoder oracle("windows-1252");
    if (!oracle.isValid())
        GTEST_SKIP() << "no Windows-1252 decoder in this Qt";
    // Each of the 256 byte values is tried. Every byte our decoder accepts must decode as Qt does
    // and encode back to the same single byte.
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const QByteArray bytes(1, char(byte));
        const auto ours = decode_cp1252(bytes);
        if (!ours)
            continue; // undefined codes are refused outright
        EXPECT_EQ(*ours, oracle.decode(bytes));
        EXPECT_EQ(encode_cp1252(*ours), bytes);
    }
    EXPECT_FALSE(decode_cp1252("\x81").has_value());
    // 0x81 has no character in Windows-1252, and U+0100 has no byte, so both directions refuse.
    EXPECT_FALSE(encode_cp1252(QString::fromUtf8("Ā")).has_value());
}

} // namespace
