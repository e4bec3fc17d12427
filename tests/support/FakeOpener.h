#pragma once

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace dossaro::test {

// Stands in for the desktop's opener command for its lifetime: an "xdg-open" first on the search path that notes
// its arguments, writes `errorOutput` on its error output and ends with `exitCode`. With `present` false the search
// path holds no opener at all, as on a desktop without one.
class FakeOpener
{
public:
    explicit FakeOpener(int exitCode = 0, const QByteArray& errorOutput = {}, bool present = true)
        : m_path(qgetenv("PATH"))
    {
        if (present) {
            QFile script(m_dir.filePath(QStringLiteral("xdg-open")));
            if (script.open(QIODevice::WriteOnly)) {
                script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + QFile::encodeName(logPath()) + "'\n");
                if (!errorOutput.isEmpty()) {
                    script.write("printf '%s\\n' '" + errorOutput + "' >&2\n");
                }
                script.write("exit " + QByteArray::number(exitCode) + "\n");
                script.close();
                script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            }
            qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
        } else {
            qputenv("PATH", QFile::encodeName(m_dir.path()));
        }
    }
    ~FakeOpener() { qputenv("PATH", m_path); }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    // One line per argument of every run, in order.
    QStringList arguments() const
    {
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QString logPath() const { return m_dir.filePath(QStringLiteral("opened.log")); }

    QTemporaryDir m_dir;
    QByteArray m_path;
};

} // namespace dossaro::test
