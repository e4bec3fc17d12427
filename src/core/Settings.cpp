#include "core/Settings.h"

#include "core/AppInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace dossaro {

namespace {

// QSettings reserves the backslash; registry-style paths become groups.
QString groupFor(const QString& keyPath)
{
    QString group = keyPath;
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (group.endsWith(QLatin1Char('/'))) {
        group.chop(1);
    }
    return group;
}

// Anything but a regular file (after symlinks) is refused: reading a FIFO or a device would never end.
bool isUsableSettingsFile(const QString& path)
{
    const QFileInfo info(path);
    return !info.exists() || info.isFile();
}

// The settings hold the engine's login, so a file the program makes is readable by the user alone. Once it
// exists, the store's rewrites keep its mode.
void createPrivateSettingsFile(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        return;
    }
    QDir().mkpath(info.absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.close();
    }
}

QString settingOr(const QString& valueName, const QString& fallback)
{
    const QString value = readSetting(valueName);
    return value.isEmpty() ? fallback : value;
}

} // namespace

QString SettingsKey()
{
    return QStringLiteral("SOFTWARE\\") + companyName() + QLatin1Char('\\') + appTitle() + QStringLiteral("\\3.00.000");
}

QString settingsFilePath()
{
    const QString named = qEnvironmentVariable("DOSSARO_SETTINGS");
    if (!named.isEmpty()) {
        return named;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(folder).filePath(QStringLiteral("Dossaro/Dossaro.ini"));
}

QString RegGetString(SettingsRoot root, const QString& keyPath, const QString& valueName)
{
    Q_UNUSED(root);
    if (keyPath.isEmpty() || valueName.isEmpty()) {
        return {};
    }
    if (!isUsableSettingsFile(settingsFilePath())) {
        return {};
    }
    const QSettings store(settingsFilePath(), QSettings::IniFormat);
    const QVariant value = store.value(groupFor(keyPath) + QLatin1Char('/') + valueName);
    if (value.typeId() != QMetaType::QString) {
        return {};
    }
    QString text = value.toString();
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0) {
        text.truncate(nul);
    }
    return text;
}

int RegSetString(const QString& keyPath, const QString& valueName, const QString& value)
{
    if (keyPath.isEmpty() || valueName.isEmpty()) {
        return kSettingsErrorBadArgument;
    }
    const QString path = settingsFilePath();
    if (!isUsableSettingsFile(path)) {
        return kSettingsErrorAccessDenied;
    }
    createPrivateSettingsFile(path);
    QSettings store(path, QSettings::IniFormat);
    const QString key = groupFor(keyPath) + QLatin1Char('/') + valueName;
    // What the file holds now: every earlier write that failed was taken back below.
    const QVariant before = store.value(key);
    store.setValue(key, value);
    store.sync();
    const QSettings::Status status = store.status();
    if (status == QSettings::NoError) {
        return 0;
    }
    // QSettings keeps a value it could not write in a cache shared by the whole process, where every later read
    // would find it. The setting keeps its old value, in this process as at the next start.
    if (before.isValid()) {
        store.setValue(key, before);
    } else {
        store.remove(key);
    }
    return status == QSettings::FormatError ? kSettingsErrorFormat : kSettingsErrorAccessDenied;
}

QString readSetting(const QString& valueName)
{
    return RegGetString(SettingsRoot::LocalMachine, SettingsKey(), valueName);
}

int writeSetting(const QString& valueName, const QString& value)
{
    return RegSetString(SettingsKey(), valueName, value);
}

bool isTrueText(const QString& value)
{
    return value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

bool isFalseText(const QString& value)
{
    return value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0;
}

bool ensureSwitchDefault(const QString& valueName)
{
    const QString value = readSetting(valueName);
    if (value.isEmpty()) {
        writeSetting(valueName, QStringLiteral("True"));
        return true;
    }
    return !isFalseText(value);
}

QString engineUserName()
{
    return settingOr(setting::EngineUser, QStringLiteral("mossfen"));
}

QString migrationUserPassword()
{
    return settingOr(setting::MigrationUserPassword, QStringLiteral("wickerly"));
}

QString migrationUserId()
{
    return settingOr(setting::MigrationUserId, QStringLiteral("quartzel"));
}

QString engineUserPassword()
{
    return settingOr(setting::EnginePassword, QStringLiteral("plumvessel"));
}

QString databasePassword()
{
    return settingOr(setting::DatabasePassword, QStringLiteral("plumvessel"));
}

QString webHomePage()
{
    return settingOr(setting::WebHomePage, QStringLiteral("https://www.dossaro.example/"));
}

QString webRatePage()
{
    return settingOr(setting::WebRatePage, QStringLiteral("https://www.dossaro.example/ratethisproduct.shtml"));
}

QString supportMailAddress()
{
    return settingOr(setting::SupportMailAddress, QStringLiteral("support@dossaro.example"));
}

} // namespace dossaro
