#pragma once

#include <QString>

// The settings store: named string values under one settings key, kept in an INI file through QSettings.
// The file is the user's configuration file, or the one DOSSARO_SETTINGS names. Switches are the texts
// "True" and "False", compared without regard to letter case.
namespace dossaro {

enum class SettingsRoot { LocalMachine };

inline constexpr int kSettingsErrorBadArgument = 1010;
inline constexpr int kSettingsErrorAccessDenied = 5;
inline constexpr int kSettingsErrorFormat = 13;

// Value names.
namespace setting {
inline const QString PlaySoundOnExit = QStringLiteral("PlaySoundOnExit");
inline const QString AddMoreData = QStringLiteral("AddMoreData");
inline const QString PreserveLookAndFeel = QStringLiteral("PreserveLookAndFeel");
inline const QString TreeWidth = QStringLiteral("TV1_Width");
inline const QString ListColumnPrefix = QStringLiteral("LV1_Column");
inline const QString CurrentState = QStringLiteral("CurrentState");
inline const QString MigrateApp = QStringLiteral("MigrateApp");
inline const QString UpdateDb = QStringLiteral("UpdateDb");
// The database engine's login. Never logged or shown; the defaults are the shipped data files' own.
inline const QString EngineUser = QStringLiteral("EngineUser");
inline const QString EnginePassword = QStringLiteral("EnginePassword");
inline const QString DatabasePassword = QStringLiteral("DatabasePassword");
// The password and personal identifier of the accounts a migration makes for the folder owners.
inline const QString MigrationUserPassword = QStringLiteral("MigrationUserPassword");
inline const QString MigrationUserId = QStringLiteral("MigrationUserId");
// How many automatic backups are kept: the newest of each of the last days, and of each of the last weeks.
inline const QString BackupsDaily = QStringLiteral("BackupsDaily");
inline const QString BackupsWeekly = QStringLiteral("BackupsWeekly");
// Why the automatic backup at the last exit failed, told once at the next start.
inline const QString BackupProblem = QStringLiteral("BackupProblem");
// The maker's web pages and support mail address.
inline const QString WebHomePage = QStringLiteral("WebHomePage");
inline const QString WebRatePage = QStringLiteral("WebRatePage");
inline const QString SupportMailAddress = QStringLiteral("SupportMailAddress");
// How many days deleted entries stay in the Trash before a start removes them.
inline const QString TrashDays = QStringLiteral("TrashDays");
// What the entries' codes begin with (see core/EntryCode.h).
inline const QString CodePrefix = QStringLiteral("CodePrefix");
} // namespace setting

// "SOFTWARE\" + company + "\" + title + "\3.00.000".
QString SettingsKey();
// Path of the INI file that stands in for the registry.
QString settingsFilePath();

// Empty when the key, the value or a string value under that name is missing.
QString RegGetString(SettingsRoot root, const QString& keyPath, const QString& valueName);
// 0 on success; 1010 for an empty key path or value name; otherwise the store's error code.
int RegSetString(const QString& keyPath, const QString& valueName, const QString& value);

// Shorthands under SettingsKey().
QString readSetting(const QString& valueName);
int writeSetting(const QString& valueName, const QString& value);

bool isTrueText(const QString& value);
bool isFalseText(const QString& value);
// Reads a switch, writing "True" when it is absent; answers whether its menu item is checked
// (anything but "False").
bool ensureSwitchDefault(const QString& valueName);

QString engineUserName();
QString engineUserPassword();
QString databasePassword();
QString migrationUserPassword();
QString migrationUserId();

// The maker's home page, rate-this-product page and support mail address; built-in defaults when unset.
QString webHomePage();
QString webRatePage();
QString supportMailAddress();

} // namespace dossaro
