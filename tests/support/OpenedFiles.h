#pragma once
// What the window tests read back: a whole file, and the paths the recording opener of
// TestEnvironment.h was asked to open.

#include "TestEnvironment.h"

#include <QString>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace parvane::test {

// The file's bytes; empty when it cannot be read.
inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The paths opened since ForgetOpenedFiles, in order, once every opener started has ended.
inline QStringList OpenedFiles()
{
    WaitForOpeners();
    return QString::fromStdString(ReadWholeFile(OpenedFilesLog()))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

inline void ForgetOpenedFiles()
{
    std::filesystem::remove(OpenedFilesLog());
}

} // namespace parvane::test
