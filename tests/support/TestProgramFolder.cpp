#include "support/TestProgramFolder.h"

#include <QDir>
#include <QFile>

namespace dossaro::test {

TestProgramFolder::TestProgramFolder(bool withDataFiles)
    : m_oldHome(qgetenv("DOSSARO_HOME")), m_oldSettings(qgetenv("DOSSARO_SETTINGS"))
{
    m_settings = m_dir.filePath(QStringLiteral("settings/Dossaro.ini"));
    QDir().mkpath(m_dir.filePath(QStringLiteral("settings")));
    if (withDataFiles) {
        for (const QString& name : {QStringLiteral("Dossaros.mdb"), QStringLiteral("Dossaros.mdw")}) {
            const QString target = m_dir.filePath(name);
            QFile::copy(QDir(templateFolder()).filePath(name), target);
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
    }
    qputenv("DOSSARO_HOME", QFile::encodeName(m_dir.path()));
    qputenv("DOSSARO_SETTINGS", QFile::encodeName(m_settings));
}

TestProgramFolder::~TestProgramFolder()
{
    auto restore = [](const char* name, const QByteArray& value) {
        if (value.isEmpty()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    };
    restore("DOSSARO_HOME", m_oldHome);
    restore("DOSSARO_SETTINGS", m_oldSettings);
}

QString TestProgramFolder::templateFolder()
{
    return QStringLiteral(DOSSARO_TEMPLATE_DIR);
}

QString TestProgramFolder::filePath(const QString& name) const
{
    return m_dir.filePath(name);
}

QString TestProgramFolder::databasePath() const
{
    return filePath(QStringLiteral("Dossaros.mdb"));
}

QString TestProgramFolder::workgroupPath() const
{
    return filePath(QStringLiteral("Dossaros.mdw"));
}

std::unique_ptr<Database> TestProgramFolder::openDirect() const
{
    return Database::openFile(databasePath(), false, false, nullptr);
}

bool TestProgramFolder::exec(const QString& sql, const QVariantList& params) const
{
    auto db = openDirect();
    return db && db->execute(sql, params);
}

QStringList TestProgramFolder::rows(const QString& sql, const QVariantList& params) const
{
    QStringList result;
    auto db = openDirect();
    RowSet set;
    if (!db || !db->snapshot(sql, params, &set)) {
        return {QStringLiteral("<error>")};
    }
    for (const QVariantList& row : set.rows()) {
        QStringList values;
        for (const QVariant& value : row) {
            values << (value.isNull() ? QStringLiteral("<null>") : value.toString());
        }
        result << values.join(QLatin1Char('|'));
    }
    return result;
}

qint64 TestProgramFolder::count(const QString& sql) const
{
    const QStringList result = rows(sql);
    return result.isEmpty() ? -1 : result.first().toLongLong();
}

} // namespace dossaro::test
