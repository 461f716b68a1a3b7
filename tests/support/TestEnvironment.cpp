/*
 * Gives the test process a private folder under /tmp and steers settings, data, temporary files
 * and opened paths into it through environment variables. The folder's name and the id of the
 * process that made it are kept in function-local statics. The log path and the exit handler read
 * them back, so SetUpTestEnvironment() has to run first.
 */
#include "TestEnvironment.h"

#include "common/Settings.h"
#include "common/Shell.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace parvane::test {

namespace {
std::string& runFolder()
{
    static std::string folder;
    return folder;
}

pid_t& ownerProcess()
{
    static pid_t pid = 0;
    return pid;
}

// Every run makes a fresh folder; without this each run would leave one behind in /tmp.
void RemoveRunFolder()
{
    if (runFolder().empty() || ::getpid() != ownerProcess())
        return; // a forked child must not take the folder from the run
    std::error_code ec;
    std::filesystem::remove_all(runFolder(), ec);
}
} // namespace

void SetUpTestEnvironment()
{
    // mkdtemp() writes the chosen name over the X's, so the pattern must be a writable array.
    char pattern[] = "/tmp/parvane-test-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("cannot create the test run folder");
    runFolder() = pattern;
    ownerProcess() = ::getpid();
    // Registered after both statics were first used, so the handler runs before the folder string
    // is destroyed.
    std::atexit(RemoveRunFolder);
    const std::string config = runFolder() + "/config";
    const std::string temp = runFolder() + "/tmp";
    const std::string data = runFolder() + "/data"; // the history of the runs tests make
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(temp);
    std::filesystem::create_directories(data);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("TMPDIR", temp.c_str(), 1);
    // No overwrite here: a platform already set by the caller stays in force.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    unsetenv("PARVANE_DATA_DIR");

    const std::string recorder = runFolder() + "/record-open.sh";
    std::ofstream script(recorder);
    script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << OpenedFilesLog() << "'\n";
    script.close();
    std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
    setenv("PARVANE_OPEN_COMMAND", recorder.c_str(), 1);
}

void WaitForOpeners()
{
    while (PendingShellOpeners() > 0) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    // One more pass for events posted since the last one, as the loop can end right after its
    // sleep.
    QCoreApplication::processEvents();
}

std::string OpenedFilesLog()
{
    return runFolder() + "/opened.log";
}

void ClearSettings()
{
    std::error_code ec;
    std::filesystem::remove(SettingsFilePath().toStdString(), ec);
}

} // namespace parvane::test
