#include "french_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>

namespace {

struct Text {
    const char* context;
    const char* source;
    const char* french;
};

// Qt 6.4's French file has no entry for the file icon provider, which names the file dialog's
// types ("Folder" in the Type column).
constexpr Text kMissing[] = {
    {"QAbstractFileIconProvider", "Folder", "Dossier"},
    {"QAbstractFileIconProvider", "Drive", "Lecteur"},
    {"QAbstractFileIconProvider", "Unknown", "Inconnu"},
};

class MissingFrenchTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* source, const char*, int) const override
    {
        for (const Text& text : kMissing)
            if (std::strcmp(text.context, context) == 0 && std::strcmp(text.source, source) == 0)
                return QString::fromUtf8(text.french);
        return {};
    }

    bool isEmpty() const override { return false; }
};

} // namespace

void install_french_translations(QCoreApplication& app)
{
    // French buttons ("Oui", "Non", "Annuler") in the standard dialogs.
    auto* qt = new QTranslator(&app);
    if (qt->load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    // Installed last, so asked first: only the texts Qt's file lacks are answered here.
    QCoreApplication::installTranslator(new MissingFrenchTexts(&app));
}
