/*
 * Builds the subject page images kept with an exam. distinct_paths picks the image paths the
 * questions use, once each and in first-use order. It drops every path whose file name another
 * path shares. subject_pages_of reads all of the chosen files. take_changed_subject_pages rereads
 * only the pages whose path changed or that the store lacks, takes the rest from the store, and
 * then writes the whole set back.
 */
#include "subject_pages.h"

#include <QFile>
#include <QHash>
#include <QSet>

namespace {

// Each distinct path with a name of its own, in the order the questions first use them.
QStringList distinct_paths(const QVector<BaremeQuestion>& questions)
{
    QStringList paths;
    QHash<QString, int> names; // name → how many distinct paths carry it
    for (const BaremeQuestion& q : questions) {
        // Questions without an image are skipped, and a path already listed is not counted twice.
        if (q.FichierGraphique.isEmpty() || paths.contains(q.FichierGraphique))
            continue;
        paths << q.FichierGraphique;
        ++names[subject_page_name(q.FichierGraphique)];
    }
    // Every path sharing a name is dropped, not just the later ones, so a/p1.png and b/p1.png both
    // go.
    paths.removeIf([&](const QString& path) { return names.value(subject_page_name(path)) > 1; });
    return paths;
}

// The file's bytes; empty when it cannot be read.
QByteArray file_bytes_of(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QVector<SubjectPage> subject_pages_of(const QVector<BaremeQuestion>& questions)
{
    QVector<SubjectPage> pages;
    for (const QString& path : distinct_paths(questions))
        if (QByteArray bytes = file_bytes_of(path); !bytes.isEmpty())
            pages << SubjectPage{subject_page_name(path), std::move(bytes)};
    return pages;
}

Status take_changed_subject_pages(ExamStore& store, const QVector<BaremeQuestion>& before, const QVector<BaremeQuestion>& after)
{
    QSet<QString> changed;
    // An index past the old list's end counts as changed, so the pages of added questions are
    // read.
    for (int i = 0; i < after.size(); ++i)
        if (i >= before.size() || before[i].FichierGraphique != after[i].FichierGraphique)
            changed.insert(after[i].FichierGraphique);
    if (changed.isEmpty())
        return {};
    auto kept = store.subject_page_names();
    if (!kept)
        return kept.status();
    QVector<SubjectPage> pages;
    for (const QString& path : distinct_paths(after)) {
        const QString name = subject_page_name(path);
        // An unchanged page the store holds is not read from disk; a changed page that cannot be
        // read falls back to the stored bytes.
        QByteArray bytes = changed.contains(path) || !kept->contains(name) ? file_bytes_of(path) : QByteArray();
        if (bytes.isEmpty() && kept->contains(name)) {
            auto stored = store.subject_page(name);
            if (!stored)
                return stored.status();
            bytes = std::move(stored).value();
        }
        // A page that is neither readable nor stored is left out of what is written.
        if (!bytes.isEmpty())
            pages << SubjectPage{name, std::move(bytes)};
    }
    return store.write_subject_pages(pages);
}
