#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace dossaro {

struct HelpKeyword
{
    QString keyword;
    // A page of the help folder, optionally followed by "#anchor".
    QString target;
};

// A help "file": a folder named like the old help file (dossaro.hlp) holding HTML pages. Its contents page
// is index.html, topic n is topic-n.html, the page on using help is using-help.html, and keywords.txt lists
// the search keywords, one "keyword|target" a line (blank lines and lines starting with '#' are skipped). Only
// regular files inside the folder are read (isReadableFile).
class HelpIndex
{
public:
    explicit HelpIndex(const QString& helpFilePath);

    QString helpFilePath() const { return m_path; }
    // The folder exists and has its contents page.
    bool isValid() const { return m_valid; }

    QUrl contentsUrl() const;
    QUrl usingHelpUrl() const;
    // Empty when the topic has no page.
    QUrl topicUrl(int topic) const;
    // Empty when the target's page is missing.
    QUrl urlOf(const QString& target) const;

    // Sorted without regard to letter case.
    const QList<HelpKeyword>& keywords() const { return m_keywords; }
    // Keywords containing the typed text (letter case ignored); those starting with it come first.
    QList<HelpKeyword> matching(const QString& typed) const;

    // Every HTML page of the folder, by file name.
    QStringList pageNames() const;

    // Whether a file may be read as part of the help: a regular file (not a pipe or a device, which could block
    // the window) that lies inside the help folder once every link is followed.
    bool isReadableFile(const QString& path) const;

    static QString topicPageName(int topic);
    static QString contentsPageName() { return QStringLiteral("index.html"); }
    static QString usingHelpPageName() { return QStringLiteral("using-help.html"); }
    static QString keywordFileName() { return QStringLiteral("keywords.txt"); }

private:
    void readKeywords();

    QString m_path;
    bool m_valid = false;
    QList<HelpKeyword> m_keywords;
};

} // namespace dossaro
