/*
 * Keeps one UserDialogs implementation in a file-local pointer and builds the usual messages and
 * file requests on it; install_dialogs must run before any dialogs() call, which otherwise aborts.
 */
#include "user_dialogs.h"

#include "text_lines.h"

#include <cstdio>
#include <cstdlib>

namespace {
UserDialogs* installed = nullptr;
}

UserDialogs& dialogs()
{
    if (!installed) {
        // A message with nowhere to go would be lost silently; this is a programming error.
        std::fprintf(stderr, "No dialog implementation installed\n");
        std::abort();
    }
    return *installed;
}

// Replaces any earlier implementation without deleting it; passing null makes the next dialogs()
// call abort.
void install_dialogs(UserDialogs* implementation) { installed = implementation; }

void inform(const QString& text, UserDialogs::Icon icon, const QString& title)
{
    dialogs().ask({text, icon, UserDialogs::Buttons::Ok, title});
}

UserDialogs::FileRequest file_request(const QString& title, const QString& filter, const QString& extension,
                                      const QString& dir)
{
    UserDialogs::FileRequest request;
    request.title = title;
    request.filter = filter;
    // For example, extension "brm" gives the initial name "*.brm".
    request.initial_name = QStringLiteral("*.") + extension;
    request.default_extension = extension;
    request.initial_dir = dir;
    return request;
}

void warn(const QString& text, UserDialogs::Icon icon) { inform(text, icon, QStringLiteral("Attention")); }

void show_error(const QString& context, const Error& error)
{
    // The context and the error text are joined with CR LF, the line end the program's files use.
    UserDialogs::Message message{context + kCrLf + error_text(error), UserDialogs::Icon::Critical, UserDialogs::Buttons::Ok,
                                 QStringLiteral("Attention")};
    message.details = error.details;
    dialogs().ask(message);
}
