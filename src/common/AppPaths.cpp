/*
 * Tries the possible data folders in a fixed order at each call, keeping nothing between calls.
 */
#include "common/AppPaths.h"

#include "Version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace parvane {

QString DataFolder()
{
    const QString fromEnv = qEnvironmentVariable("PARVANE_DATA_DIR");
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(fromEnv);
    // applicationDirPath() needs the application object, so an earlier call skips this place.
    if (QCoreApplication::instance()) {
        const QString besideProgram
            = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/parvane");
        if (QFileInfo(besideProgram).isDir())
            return besideProgram;
    }
    // The installed folder counts only when the source tree's is absent; with neither present, the
    // source path is returned unchecked.
    if (QFileInfo(QStringLiteral(PARVANE_INSTALL_DATA_DIR)).isDir()
        && !QFileInfo(QStringLiteral(PARVANE_SOURCE_DATA_DIR)).isDir())
        return QStringLiteral(PARVANE_INSTALL_DATA_DIR);
    return QStringLiteral(PARVANE_SOURCE_DATA_DIR);
}

} // namespace parvane
