/*
 * Builds barême questions and whole barêmes for tests, and reads or writes whole files while
 * reporting failures through the test framework. make_question copies a name, a mark list, the
 * section flag, an image path, a comment and two rectangles into a BaremeQuestion field by field.
 * example_bareme and numbered_bareme hand lists of such questions to Bareme::load. file_bytes only
 * records a failed open and still returns what readAll gives, while write_bytes returns at once on
 * a failed open or a short write.
 */
#include "fixtures.h"

#include <QFile>
#include <gtest/gtest.h>

BaremeQuestion make_question(const QString& name, const QString& marks, bool subtotal_end, const QString& image,
                             Rect area, Rect sub, const QString& comment)
{
    BaremeQuestion q;
    q.Etiquette = name;
    q.Valeur = marks;
    q.FinSection = subtotal_end;
    q.Commentaire = comment;
    q.FichierGraphique = image;
    // The question's area goes to its four edge fields in left, top, right, bottom order; the
    // header's default Rect puts -1 in the left edge.
    q.xgq = area.left;
    q.yhq = area.top;
    q.xdq = area.right;
    q.ybq = area.bottom;
    q.xgsq = sub.left;
    q.yhsq = sub.top;
    q.xdsq = sub.right;
    q.ybsq = sub.bottom;
    return q;
}

Bareme example_bareme(const QString& dir)
{
    Bareme bareme;
    bareme.load({
        make_question("1a", "0.5;1", false, dir + "/page1.jpg", {12, 40, 610, 220}),
        make_question("2", "2/4", true, dir + "/scans/page2.jpg", {30, 15, 580, 400}, {100, 60, 300, 120},
                      QString::fromUtf8("Justifier la réponse")),
    });
    return bareme;
}

Bareme numbered_bareme(int count, const QString& dir)
{
    QVector<BaremeQuestion> questions;
    // Names are zero-padded to two digits, so 7 gives "Q07" and 100 gives "Q100". Every fifth
    // question (5, 10, …) is passed true for subtotal_end.
    for (int i = 1; i <= count; ++i)
        questions << make_question(QString("Q%1").arg(i, 2, 10, QChar('0')), "1;2", i % 5 == 0, dir + "/page.jpg",
                                   {0, 0, 100, 100});
    Bareme bareme;
    bareme.load(questions);
    return bareme;
}

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}
