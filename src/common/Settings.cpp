#include "common/Settings.h"

#include "common/ErrorText.h"
#include "common/Messages.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QUtf8StringView>
#include <QtDebug>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace parvane {

namespace {

QString KeyPath(const QString& section, const QString& key)
{
    return section + QLatin1Char('/') + key;
}

// A store that cannot be written is said once: the user's options would otherwise be lost
// without a word, and one message per key stroke would be worse than none.
void ReportWriteFailure(const QSettings& store, const char* what)
{
    if (store.status() == QSettings::NoError)
        return;
    qWarning("cannot %s the settings file %s", what, qPrintable(store.fileName()));
    static bool told = false;
    if (told)
        return;
    told = true;
    ShowMessage(nullptr, QStringLiteral("Parvane"),
        QStringLiteral("The settings cannot be saved in %1. Options and last-used values "
                       "will not be remembered.")
            .arg(store.fileName()),
        MsgIcon::Exclamation);
}

// Whether the bytes are text a settings file can hold: no NUL byte, valid UTF-8.
bool IsText(const std::string& bytes)
{
    if (bytes.find('\0') != std::string::npos)
        return false;
    const QByteArray raw = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    return QUtf8StringView(raw).isValidUtf8();
}

// What keeps the settings file from being read, or nothing: it is opened without blocking and
// checked with fstat first, so a named pipe in its place cannot hang the start. A missing file
// is the normal first use.
std::optional<std::string> ProblemOf(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        return std::string(ErrorText(errno));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer {fd};
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return std::string(ErrorText(errno));
    if (S_ISDIR(st.st_mode))
        return std::string("it is a folder");
    if (!S_ISREG(st.st_mode))
        return std::string("it is not a regular file");
    constexpr off_t kLargest = 16 << 20; // far more than any settings file holds
    if (st.st_size > kLargest)
        return std::string("it is far too large to be a settings file");
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    size_t used = 0;
    while (used < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::string(ErrorText(errno));
        if (n == 0)
            break;
        used += static_cast<size_t>(n);
    }
    bytes.resize(used);
    if (!IsText(bytes))
        return std::string("it does not hold text");
    return std::nullopt;
}

QString ProblemText(const QString& path, const std::string& why)
{
    return QStringLiteral("The settings file %1 cannot be read (%2). The default options are "
                          "used, and options and last-used values will not be remembered until "
                          "the file is removed or repaired.")
        .arg(path, QString::fromStdString(why));
}

// Whether the store may be used; says once on standard error when it may not.
bool StoreUsable()
{
    const QString path = SettingsFilePath();
    const std::optional<std::string> problem = ProblemOf(path);
    if (!problem)
        return true;
    static std::atomic<bool> told {false};
    if (!told.exchange(true))
        std::fprintf(stderr, "parvane: %s\n", qPrintable(ProblemText(path, *problem)));
    return false;
}

// The number in a stored text, or nothing when it is not one.
std::optional<double> StoredNumber(const QString& value)
{
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// QSettings writes our "General" section as [%General] and reads an INI file's own [General]
// section as keys outside any group, which is where a hand-edited [General] value lands.
bool IsGeneral(const QString& section)
{
    return section == QLatin1String("General");
}

} // namespace

QString SettingsFilePath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Parvane/Parvane.ini");
}

QString SettingsProblem()
{
    const QString path = SettingsFilePath();
    const std::optional<std::string> problem = ProblemOf(path);
    return problem ? ProblemText(path, *problem) : QString();
}

QString ReadSetting(const QString& section, const QString& key, const QString& defaultValue)
{
    if (!StoreUsable())
        return defaultValue;
    const QSettings store(SettingsFilePath(), QSettings::IniFormat);
    QVariant value = store.value(KeyPath(section, key));
    if (!value.isValid() && IsGeneral(section))
        value = store.value(key);
    if (!value.isValid())
        return defaultValue;
    // A hand-edited value with commas reads back as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

QString ReadSetting(const QString& section, const QString& key, int defaultValue)
{
    return ReadSetting(section, key, QString::number(defaultValue));
}

void WriteSetting(const QString& section, const QString& key, const QString& value)
{
    if (!StoreUsable())
        return; // what is there now is kept; the problem was said
    QSettings store(SettingsFilePath(), QSettings::IniFormat);
    store.setValue(KeyPath(section, key), value);
    store.sync();
    ReportWriteFailure(store, "write");
}

void RemoveSetting(const QString& section, const QString& key)
{
    if (!StoreUsable())
        return;
    QSettings store(SettingsFilePath(), QSettings::IniFormat);
    bool removed = false;
    for (const QString& path : {KeyPath(section, key), IsGeneral(section) ? key : QString()}) {
        if (!path.isEmpty() && store.contains(path)) {
            store.remove(path);
            removed = true;
        }
    }
    if (!removed)
        return;
    store.sync();
    ReportWriteFailure(store, "update");
}

bool SettingEqualsOne(const QString& value)
{
    const auto number = StoredNumber(value);
    return number && *number == 1.0;
}

bool SettingTrueFalse(const QString& value)
{
    const auto number = StoredNumber(value);
    return number && *number != 0.0;
}

int SettingCheckState(const QString& value)
{
    return SettingEqualsOne(value) ? 1 : 0;
}

} // namespace parvane
