/*
 * Resolves help page names and keyword targets in one help folder to local file URLs, and loads
 * the keyword list once at construction. The constructor decides validity: the folder must exist
 * and hold a readable contents page. When it does not, every URL is empty and no keywords are
 * read. Each file lookup goes through isReadableFile, which follows links and requires the result
 * to lie under the folder's canonical path.
 */
#include "ui/help/HelpIndex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>

namespace dossaro {

HelpIndex::HelpIndex(const QString& helpFilePath) : m_path(helpFilePath)
{
    const QFileInfo folder(m_path);
    m_valid = folder.isDir() && isReadableFile(QDir(m_path).filePath(contentsPageName()));
    if (m_valid) {
        readKeywords();
    }
}

QString HelpIndex::topicPageName(int topic)
{
    return QStringLiteral("topic-") + QString::number(topic) + QStringLiteral(".html");
}

QUrl HelpIndex::contentsUrl() const
{
    return urlOf(contentsPageName());
}

QUrl HelpIndex::usingHelpUrl() const
{
    return urlOf(usingHelpPageName());
}

QUrl HelpIndex::topicUrl(int topic) const
{
    // Topics start at 1; a zero or negative topic gives an empty URL.
    return topic > 0 ? urlOf(topicPageName(topic)) : QUrl();
}

QUrl HelpIndex::urlOf(const QString& target) const
{
    if (!m_valid) {
        return {};
    }
    const qsizetype hash = target.indexOf(QLatin1Char('#'));
    // E.g. "topic-3.html#notes" splits into the page "topic-3.html" and the fragment "notes".
    const QString page = hash < 0 ? target : target.left(hash);
    // Targets name pages of this folder only, never a path elsewhere.
    if (page.isEmpty() || page.contains(QLatin1Char('/')) || page.contains(QLatin1Char('\\'))) {
        return {};
    }
    const QString file = QDir(m_path).filePath(page);
    if (!isReadableFile(file)) {
        return {};
    }
    QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    if (hash >= 0) {
        url.setFragment(target.mid(hash + 1));
    }
    return url;
}

QList<HelpKeyword> HelpIndex::matching(const QString& typed) const
{
    const QString text = typed.trimmed();
    if (text.isEmpty()) {
        // Blank input returns every keyword, already in sorted order.
        return m_keywords;
    }
    QList<HelpKeyword> starting;
    QList<HelpKeyword> containing;
    for (const HelpKeyword& entry : m_keywords) {
        if (entry.keyword.startsWith(text, Qt::CaseInsensitive)) {
            starting << entry;
        } else if (entry.keyword.contains(text, Qt::CaseInsensitive)) {
            containing << entry;
        }
    }
    // Each group keeps the case-insensitive order of m_keywords.
    return starting + containing;
}

QStringList HelpIndex::pageNames() const
{
    if (!m_valid) {
        return {};
    }
    return QDir(m_path).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
}

bool HelpIndex::isReadableFile(const QString& path) const
{
    const QString folder = QFileInfo(m_path).canonicalFilePath();
    // Empty when the file does not exist; every link on the way is followed.
    const QString file = QFileInfo(path).canonicalFilePath();
    // The added slash stops a sibling folder whose name merely extends the help folder's name from
    // passing the prefix test.
    if (folder.isEmpty() || file.isEmpty() || !file.startsWith(folder + QLatin1Char('/'))) {
        return false;
    }
    // isFile() is false for a pipe, a socket or a device.
    return QFileInfo(file).isFile();
}

void HelpIndex::readKeywords()
{
    const QString path = QDir(m_path).filePath(keywordFileName());
    if (!isReadableFile(path)) {
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return;
    }
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        // The last bar splits the line, so a keyword may itself contain '|'. A line with no bar,
        // or one that starts with a bar, is skipped.
        const qsizetype bar = line.lastIndexOf(QLatin1Char('|'));
        if (bar <= 0) {
            continue;
        }
        const QString keyword = line.left(bar).trimmed();
        const QString target = line.mid(bar + 1).trimmed();
        if (!keyword.isEmpty() && !target.isEmpty()) {
            m_keywords << HelpKeyword{keyword, target};
        }
    }
    // A stable sort keeps keywords that differ only in letter case in file order.
    std::stable_sort(m_keywords.begin(), m_keywords.end(), [](const HelpKeyword& a, const HelpKeyword& b) {
        return a.keyword.compare(b.keyword, Qt::CaseInsensitive) < 0;
    });
}

} // namespace dossaro
