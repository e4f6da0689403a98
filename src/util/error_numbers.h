#pragma once
// Every error number the program gives, in one table. A number names one kind of failure (the
// number the engine the first corrections were made with gave it, where it had one), so a
// teacher who reads "(3167)" twice met the same failure twice; the kinds whose description never
// changes carry it here. Each layer names the numbers it uses from this table.
#include "util/result.h"

namespace error_number {

constexpr int kBadCharacter = 5;
constexpr int kOutOfMemory = 7;       // a picture decoded larger than the allocation limit
constexpr int kTypeMismatch = 13;
constexpr int kBadFileName = 52;
constexpr int kFileNotFound = 53;
constexpr int kInputPastEnd = 62;
constexpr int kPathAccess = 75;       // a file that cannot be read, written or removed
constexpr int kInvalidNull = 94;
constexpr int kNotABareme = 321;      // the description is the whole message
constexpr int kInvalidPicture = 481;  // not a picture of a known format, damaged or cut short
constexpr int kExamMissing = 3011;    // no exam of that name on the server
constexpr int kExamExists = 3012;
constexpr int kUpdateWithoutEdit = 3020;
constexpr int kNoCurrentRecord = 3021;
constexpr int kDatabaseNotFound = 3024;
constexpr int kPasswordRefused = 3029; // at connection: no password, or a wrong one
constexpr int kLoginRefused = 3030;    // at connection: no such login, or not from here, or not without TLS
constexpr int kForeignObject = 3033;  // a correction holding a trigger, view, index or table not ours
constexpr int kDamaged = 3049;
constexpr int kTableNotFound = 3078;
constexpr int kNotAllowed = 3112;     // the login's role may not do that
constexpr int kServer = 3146;         // any other error a server reported
constexpr int kUnreachable = 3151;    // no connection to the server, or it was lost
constexpr int kRowDeleted = 3167;     // the candidate was deleted elsewhere
constexpr int kTooManyFields = 3190;
constexpr int kDuplicateField = 3191;
constexpr int kConflict = 3197;       // the value changed elsewhere since it was read
constexpr int kDatabaseExists = 3204;
constexpr int kExamBusy = 3218;      // a colleague's transaction holds the exam: try again
constexpr int kFieldNotFound = 3265;
constexpr int kUnrecognizedFormat = 3343; // not a correction, or a server's tables of a later version
constexpr int kNoFileGiven = 32767;

struct Entry {
    int number;
    const char16_t* text; // the description when it never changes, else empty
};

inline constexpr Entry kTable[] = {
    {kBadCharacter, u""},      {kOutOfMemory, u""},       {kTypeMismatch, u""},
    {kBadFileName, u""},       {kFileNotFound, u""},      {kInputPastEnd, u""},
    {kPathAccess, u""},        {kInvalidNull, u""},       {kNotABareme, u""},
    {kInvalidPicture, u""},    {kExamMissing, u""},       {kExamExists, u""},
    {kUpdateWithoutEdit, u""}, {kNoCurrentRecord, u"Aucun enregistrement en cours."},
    {kDatabaseNotFound, u"Fichier introuvable."},         {kPasswordRefused, u""},
    {kLoginRefused, u""},      {kForeignObject, u""},
    {kDamaged, u""},           {kTableNotFound, u""},     {kNotAllowed, u""},
    {kServer, u""},            {kUnreachable, u""},       {kRowDeleted, u""},
    {kTooManyFields, u""},     {kDuplicateField, u""},    {kConflict, u""},
    {kDatabaseExists, u"Le fichier existe déjà."},        {kFieldNotFound, u""},
    {kExamBusy, u"L'examen est occupé par un autre correcteur, réessayez."},
    {kUnrecognizedFormat, u""}, {kNoFileGiven, u""},
};

constexpr bool each_number_once()
{
    for (const Entry& a : kTable)
        for (const Entry& b : kTable)
            if (&a != &b && a.number == b.number)
                return false;
    return true;
}
static_assert(each_number_once(), "an error number stands for one kind of failure");

// The description of a number whose text never changes; empty for the others.
inline QString fixed_text(int number)
{
    for (const Entry& entry : kTable)
        if (entry.number == number)
            return QString::fromUtf16(entry.text);
    return {};
}

// The error of a number whose text never changes.
inline Error fixed_error(int number, const QString& source = {}) { return Error{number, fixed_text(number), source}; }

} // namespace error_number
