#pragma once
// One error convention for the whole core: an operation that can fail returns a Status or a
// Result<T> carrying the error's number and description. Both are [[nodiscard]], so a dropped
// error is a compiler warning (an error with -Werror=unused-result).
#include <QString>
#include <optional>
#include <utility>

struct Error {
    int number = 0;
    QString description;
    QString source;
    QString details = {}; // what a library said, untranslated: shown apart, under "Détails"
};

inline QString error_text(const Error& error)
{
    // A space apart: a description ending in a number or a bracket stays readable.
    return error.description + QStringLiteral(" (") + QString::number(error.number) + u')';
}

// The file an error comes from, when it does not name one yet: the windows say which file failed.
inline Error naming(Error error, const QString& source)
{
    if (error.source.isEmpty())
        error.source = source;
    return error;
}

class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error)) {}
    static Status failure(int number, const QString& description, const QString& source = {})
    {
        return Status(Error{number, description, source});
    }
    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *error_; }
    // "description (number)", the form the windows show after their context text.
    QString message() const { return ok() ? QString() : error_text(*error_); }

private:
    std::optional<Error> error_;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Error error) : status_(std::move(error)) {}
    Result(Status status) : status_(std::move(status)) {}
    bool ok() const { return status_.ok(); }
    explicit operator bool() const { return ok(); }
    const Status& status() const { return status_; }
    const Error& error() const { return status_.error(); }
    QString message() const { return status_.message(); }
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return &*value_; }

private:
    Status status_;
    std::optional<T> value_;
};
