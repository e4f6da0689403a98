#pragma once
#include <QString>

// The version numbers come from the CMake project version.
inline QString version_text()
{
    return QString::number(VOXA_VERSION_MAJOR) + u'.' + QString::number(VOXA_VERSION_MINOR) + u'.'
           + QString::number(VOXA_VERSION_PATCH);
}
