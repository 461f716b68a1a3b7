#pragma once
// The per-user settings store: text values by section and key, kept in
// $XDG_CONFIG_HOME/Parvane/Parvane.ini (default ~/.config/Parvane/Parvane.ini). Nothing is
// cached: every read goes to the file, every write is visible to the next read. A file that is
// not readable text is never parsed or overwritten (SettingsProblem).

#include <QString>

namespace parvane {

// The stored text, or the default when nothing is stored.
QString ReadSetting(const QString& section, const QString& key, const QString& defaultValue);
QString ReadSetting(const QString& section, const QString& key, int defaultValue);

void WriteSetting(const QString& section, const QString& key, const QString& value);

// Removes the key; removing a key that is not there changes nothing and is no error.
void RemoveSetting(const QString& section, const QString& key);

// The store's file.
QString SettingsFilePath();

// Why the settings file cannot be read (a folder, a named pipe or random bytes in its place),
// as the message the window shows once at start-up; empty when it is fine or absent. While
// there is a problem, reads give the defaults, nothing is written over the file, and standard
// error is told once.
QString SettingsProblem();

// The three ways readers turn a stored text into an option. Text that is not a number reads
// as 0 (off).
bool SettingEqualsOne(const QString& value); // on only when the number is exactly 1
bool SettingTrueFalse(const QString& value); // on for any number other than 0
int SettingCheckState(const QString& value); // 1 checked, anything else 0 (unchecked)

} // namespace parvane
