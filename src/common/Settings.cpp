#include "common/Settings.h"

#include "common/Messages.h"

#include <QDir>
#include <QSettings>
#include <QStringList>
#include <QtDebug>

#include <cmath>
#include <optional>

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

QString ReadSetting(const QString& section, const QString& key, const QString& defaultValue)
{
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
    QSettings store(SettingsFilePath(), QSettings::IniFormat);
    store.setValue(KeyPath(section, key), value);
    store.sync();
    ReportWriteFailure(store, "write");
}

void RemoveSetting(const QString& section, const QString& key)
{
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
