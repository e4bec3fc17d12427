#pragma once

#include <QMainWindow>
#include <QString>

#include <memory>

class QStandardItemModel;
class QTimer;

namespace Ui {
class frmDatabaseExplorer;
}

namespace dossaro {

// The main window: menus, toolbar, the tree of the filing system beside the list of a file folder's
// documents. Closing it, or File > Exit, asks the application for the exit sequence (exitRequested);
// the window never ends the program itself.
class DatabaseExplorer : public QMainWindow
{
    Q_OBJECT

public:
    explicit DatabaseExplorer(QWidget* parent = nullptr);
    ~DatabaseExplorer() override;

    // The window's load: help path, engine login, preference switches, splitter position, list columns;
    // arms the one-shot timer that checks the data files and fills the tree.
    void load();

    QString currentNodeKey() const { return m_currentKey; }
    QString helpFilePath() const { return m_helpFilePath; }
    // Stores the list's column widths and the tree pane's width, in twips.
    void saveLayout();
    // Lets the window close without asking for the exit sequence again.
    void allowClose() { m_closing = true; }

    QTimer* populateTimer() const { return m_timerPopulateTree; }

Q_SIGNALS:
    void exitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setupListColumns();
    void restoreTreeWidth();
    void connectPreference(QAction* item, const QString& settingName);
    void TimerPopulateTree();

    std::unique_ptr<Ui::frmDatabaseExplorer> m_ui;
    QStandardItemModel* m_treeModel = nullptr;
    QStandardItemModel* m_listModel = nullptr;
    QTimer* m_timerPopulateTree = nullptr;
    QString m_currentKey;
    QString m_helpFilePath;
    bool m_closing = false;
    bool m_shown = false;
};

} // namespace dossaro
