#pragma once

#include "ui/help/HelpIndex.h"

#include <QWidget>

#include <memory>

#include <QTextBrowser>
#include <QUrl>

#include <functional>

namespace Ui {
class frmHelp;
}

namespace dossaro {

// The help window's page: every file it reads, the page and what the page loads (style sheets, images), must pass
// the filter, or nothing is read.
class HelpPageBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    using QTextBrowser::QTextBrowser;

    void setFileFilter(std::function<bool(const QString& path)> readable) { m_readable = std::move(readable); }
    QVariant loadResource(int type, const QUrl& name) override;

protected:
    void doSetSource(const QUrl& url, QTextDocument::ResourceType type) override;

private:
    std::function<bool(const QString&)> m_readable;
    // What relative names are resolved against: the page being loaded or shown.
    QUrl m_base;
};

// The help window: the program's help pages in a browser with contents, keyword search, back and forward.
// The static functions are the help system the menus and F1 keys call: one window is reused for every
// request, is shown without blocking, and stays usable while a modal window is open. A missing help file,
// topic or page is reported through the message service under the program title; nothing else happens then.
class HelpViewer : public QWidget
{
    Q_OBJECT

public:
    ~HelpViewer() override;

    // programFilePath("dossaro.hlp").
    static QString programHelpFilePath();

    static bool showTopic(const QString& helpFilePath, int topic);
    static bool showContents(const QString& helpFilePath);
    // Contents with the keyword search open and focused.
    static bool showSearch(const QString& helpFilePath);
    static bool showHelpOnHelp(const QString& helpFilePath = programHelpFilePath());
    // Closes every help window (the exit sequence calls it).
    static void quitAll();
    // The open help window, if any.
    static HelpViewer* current();

    const HelpIndex& helpIndex() const { return m_index; }
    QTextBrowser* browser() const;
    bool isSearchShown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit HelpViewer(const HelpIndex& index);

    static HelpViewer* viewerFor(const HelpIndex& index);
    void setHelpIndex(const HelpIndex& index);
    void present();
    void followModalWindow();
    void showPage(const QUrl& url);
    void showSearchPane(bool on);
    void openLink(const QUrl& link);
    void openSelectedKeyword();
    void fillKeywords(const QString& typed);
    void updateCaption();

    std::unique_ptr<Ui::frmHelp> m_ui;
    HelpIndex m_index;
};

} // namespace dossaro
