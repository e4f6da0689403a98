#pragma once
// A password held for the session: in this process's memory only, overwritten when it is
// released, and from the moment one is held the process writes no core dump (it would carry the
// password to disk). Each copy owns its bytes, so wiping one never leaves another behind.
#include <QByteArray>
#include <QString>

class Secret {
public:
    Secret() = default;
    Secret(const QString& text); // NOLINT: a typed password becomes a secret where it is handed over
    Secret(const Secret& other);
    Secret& operator=(const Secret& other);
    ~Secret();

    bool isEmpty() const { return bytes_.isEmpty(); }
    // The password for libpq, NUL-terminated; valid while this secret lives.
    const char* utf8() const { return bytes_.constData(); }

private:
    void wipe();
    QByteArray bytes_;
};
