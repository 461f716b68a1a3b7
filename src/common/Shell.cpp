#include "common/Shell.h"

#include "common/ErrorText.h"
#include "common/FileSystem.h"
#include "common/Messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace parvane {

namespace {

// getpwuid's answer lives in a buffer that a call on another thread overwrites, and the private
// folder is asked for on every thread that rewrites files: the reentrant form, under a lock.
std::string UserName()
{
    static std::mutex mutex;
    static uid_t known = static_cast<uid_t>(-1);
    static std::string name;
    std::lock_guard lock(mutex);
    if (known == ::getuid())
        return name;
    known = ::getuid();
    name.clear();
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(known, &entry, buffer.data(), buffer.size(), &found) == 0 && found
        && found->pw_name)
        name = found->pw_name;
    if (name.empty())
        if (const char* user = std::getenv("USER"))
            name = user;
    if (name.empty())
        name = std::to_string(known);
    // It becomes one path component.
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name;
}

[[noreturn]] void Refuse(int err, const std::string& folder, const std::string& why)
{
    throw FsError(err, "cannot use the temporary folder " + folder + ": " + why);
}

// How long an opener gets to report that it could not open the file before it is left
// to run on its own.
constexpr int kEarlyFailureMs = 1000;

// Exit codes of the opener (xdg-open's) as the shell's codes of ShellErrorMessage.
int ShellCodeOfExit(int exitCode)
{
    switch (exitCode) {
    case 2:
        return 2; // the file does not exist
    case 3: // no tool to open it with
    case 4: // the opening failed
        return 31;
    default:
        return 0;
    }
}

constexpr int kNoAssociation = 31;

} // namespace

namespace {

// Whether folder is a private folder of ours: a real folder (not a link), our own, and made
// private when it was not. An errno, or 0.
int CheckPrivate(const std::string& folder)
{
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0)
        return errno;
    if (S_ISLNK(st.st_mode))
        return ELOOP;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    if (st.st_uid != ::geteuid())
        return EPERM;
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return errno;
    return 0;
}

std::string WhyRefused(int err)
{
    switch (err) {
    case ELOOP:
        return "it is a symbolic link";
    case ENOTDIR:
        return "it is not a folder";
    case EPERM:
        return "it belongs to another user";
    default:
        return ErrorText(err);
    }
}

} // namespace

std::string GetTempFolder()
{
    std::string temp = QFile::encodeName(QDir::tempPath()).toStdString();
    while (temp.size() > 1 && temp.back() == '/')
        temp.pop_back();
    if (temp.empty())
        throw FsError(ENOENT, "cannot find the temporary folder");
    const std::string folder = JoinPath(temp, "parvane-" + UserName());

    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw FsError(errno, "cannot create folder " + folder + ": " + ErrorText(errno));
    // A link or someone else's folder planted under our name could redirect the reports: then
    // a fresh folder of our own, made for this run, takes its place.
    const int refused = CheckPrivate(folder);
    if (refused == 0)
        return folder + "/";
    if (refused != ELOOP && refused != ENOTDIR && refused != EPERM)
        Refuse(refused, folder, WhyRefused(refused));

    static std::mutex mutex;
    static std::string fresh; // the one of this run, while it stays ours
    std::lock_guard lock(mutex);
    if (!fresh.empty() && fresh.starts_with(folder + "-") && CheckPrivate(fresh) == 0)
        return fresh + "/";
    std::string pattern = folder + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        Refuse(errno, folder,
            WhyRefused(refused) + ", and no fresh folder could be made: " + ErrorText(errno));
    fresh = pattern;
    return fresh + "/";
}

QString ShellErrorMessage(int code)
{
    switch (code) {
    case 2:
        return QStringLiteral("The specified file was not found.");
    case 3:
        return QStringLiteral("The specified path was not found.");
    case 5:
        return QStringLiteral("The operating system denied access to the specified file.");
    case 8:
        return QStringLiteral("There was not enough memory to complete the operation.");
    case 26:
        return QStringLiteral("A sharing violation occurred.");
    case 27:
        return QStringLiteral("The file name association is incomplete or invalid.");
    case 28:
        return QStringLiteral(
            "The DDE transaction could not be completed because the request timed out.");
    case 29:
        return QStringLiteral("The DDE transaction failed.");
    case 30:
        return QStringLiteral("The DDE transaction could not be completed because other DDE "
                              "transactions were being processed.");
    case 31:
        return QStringLiteral(
            "There is no application associated with the given file name extension.");
    case 32:
        return QStringLiteral("The specified dynamic-link library was not found.");
    default:
        return QString();
    }
}

namespace {
int pendingOpeners = 0;
} // namespace

int PendingShellOpeners()
{
    return pendingOpeners;
}

void ShellOpenFile(QObject* owner, const std::string& path)
{
    QString program = qEnvironmentVariable("PARVANE_OPEN_COMMAND");
    if (program.isEmpty())
        program = QStringLiteral("xdg-open");
    const QString shownPath = QFile::decodeName(QByteArray::fromStdString(path));

    // Parented to the application so it outlives this call while the viewer runs; it deletes
    // itself when the opener ends. Nothing here waits: an early failure is reported when it
    // comes, and the window goes on answering meanwhile.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments({shownPath});
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());

    ++pendingOpeners;
    auto early = std::make_shared<bool>(true);
    const auto leaveEarlyWindow = [early] {
        if (*early) {
            *early = false;
            --pendingOpeners;
        }
    };
    const QPointer<QObject> window(owner);
    // The table's text first, then the path, so the user can open the file by hand.
    const auto report = [window, shownPath](int code) {
        const QString message = ShellErrorMessage(code);
        if (!message.isEmpty())
            ShowMessage(window.data(), QStringLiteral("Run Program"),
                message + QLatin1Char('\n') + shownPath, MsgIcon::Exclamation);
    };
    QObject::connect(process, &QProcess::errorOccurred, process,
        [process, early, leaveEarlyWindow, report](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            const bool inTime = *early;
            leaveEarlyWindow();
            if (inTime)
                report(kNoAssociation);
            process->deleteLater();
        });
    QObject::connect(process, &QProcess::finished, process,
        [process, early, leaveEarlyWindow, report](int exitCode, QProcess::ExitStatus status) {
            const bool inTime = *early;
            leaveEarlyWindow();
            if (inTime && status == QProcess::NormalExit)
                report(ShellCodeOfExit(exitCode));
            process->deleteLater();
        });
    // After a second the opener is left to run (a viewer started in its place, say).
    QTimer::singleShot(kEarlyFailureMs, process, leaveEarlyWindow);
    // Quitting the program must not take the viewer with it.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, process,
        [process] { process->setParent(nullptr); });
    process->start(QIODevice::ReadOnly);
}

} // namespace parvane
