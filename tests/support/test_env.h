#pragma once
#include <QLocale>
#include <QString>

// Prepares a test process: settings in Qt's test location, emptied.
void prepare_test_environment();
// Path of a fixture under tests/data.
QString test_data(const QString& name);

// Pins the default locale for the lifetime of the object.
class LocaleScope {
public:
    explicit LocaleScope(QLocale::Language language)
        : saved_(QLocale()) { QLocale::setDefault(QLocale(language, language == QLocale::French ? QLocale::France : QLocale::AnyTerritory)); }
    ~LocaleScope() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

#include <ostream>
// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
