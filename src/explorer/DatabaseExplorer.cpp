#include "explorer/DatabaseExplorer.h"
#include "ui_DatabaseExplorer.h"

#include "core/AppInfo.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "db/DatabaseAccess.h"
#include "explorer/Twips.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTimer>

namespace dossaro {

namespace {
const QStringList kListColumns{QStringLiteral("Document"), QStringLiteral("Active?"), QStringLiteral("Doc. Date"),
                               QStringLiteral("Comments")};
} // namespace

DatabaseExplorer::DatabaseExplorer(QWidget* parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::frmDatabaseExplorer>()), m_treeModel(new QStandardItemModel(this)),
      m_listModel(new QStandardItemModel(this)), m_timerPopulateTree(new QTimer(this))
{
    m_ui->setupUi(this);
    setWindowTitle(appTitle());
    m_ui->tv1->setModel(m_treeModel);
    m_ui->ListView1->setModel(m_listModel);
    m_ui->picSplitterContainer->setStretchFactor(1, 1);

    m_timerPopulateTree->setObjectName(QStringLiteral("TimerPopulateTree"));
    m_timerPopulateTree->setSingleShot(true);
    m_timerPopulateTree->setInterval(1);
    connect(m_timerPopulateTree, &QTimer::timeout, this, &DatabaseExplorer::TimerPopulateTree);

    connect(m_ui->mnuExit, &QAction::triggered, this, &DatabaseExplorer::exitRequested);
    connect(m_ui->mnuToolbar, &QAction::toggled, m_ui->Toolbar1, &QWidget::setVisible);
    connect(m_ui->mnuStatusbar, &QAction::toggled, m_ui->StatusBar1, &QWidget::setVisible);
    m_ui->mnuToolbar->setChecked(true);
    m_ui->mnuStatusbar->setChecked(true);
}

DatabaseExplorer::~DatabaseExplorer() = default;

void DatabaseExplorer::load()
{
    m_helpFilePath = programFilePath(QStringLiteral("dossaro.hlp"));
    setupEngineLogin();

    connectPreference(m_ui->mnuPlayKAVRASound, setting::PlaySoundOnExit);
    connectPreference(m_ui->mnuAddMoreData, setting::AddMoreData);
    connectPreference(m_ui->mnuPreserveLookAndFeel, setting::PreserveLookAndFeel);

    const QString saved = readSetting(setting::CurrentState);
    m_currentKey = saved.isEmpty() ? QStringLiteral("db") : saved;

    setupListColumns();
    restoreTreeWidth();
    m_timerPopulateTree->start();
}

void DatabaseExplorer::connectPreference(QAction* item, const QString& settingName)
{
    item->setChecked(ensureSwitchDefault(settingName));
    connect(item, &QAction::toggled, this, [settingName](bool checked) {
        writeSetting(settingName, checked ? QStringLiteral("True") : QStringLiteral("False"));
    });
}

void DatabaseExplorer::setupListColumns()
{
    m_listModel->setColumnCount(0);
    m_listModel->setHorizontalHeaderLabels(kListColumns);
    QHeaderView* header = m_ui->ListView1->header();
    const int quarter = qMax(40, m_ui->ListView1->viewport()->width() / 4);
    const bool preserve = isTrueText(readSetting(setting::PreserveLookAndFeel));
    for (int column = 0; column < kListColumns.size(); ++column) {
        int width = quarter;
        if (preserve) {
            const QString stored = readSetting(setting::ListColumnPrefix + QString::number(column + 1));
            bool ok = false;
            const int twips = stored.toInt(&ok);
            if (ok && twips > 0) {
                width = twipsToPixels(this, twips);
            }
        }
        header->resizeSection(column, width);
    }
}

void DatabaseExplorer::restoreTreeWidth()
{
    if (isFalseText(readSetting(setting::PreserveLookAndFeel))) {
        return;
    }
    bool ok = false;
    const int twips = readSetting(setting::TreeWidth).toInt(&ok);
    if (!ok || twips <= 0) {
        return;
    }
    const int left = twipsToPixels(this, twips);
    const int total = qMax(m_ui->picSplitterContainer->width(), left + 100);
    m_ui->picSplitterContainer->setSizes({left, total - left});
}

void DatabaseExplorer::saveLayout()
{
    const QHeaderView* header = m_ui->ListView1->header();
    for (int column = 0; column < header->count(); ++column) {
        writeSetting(setting::ListColumnPrefix + QString::number(column + 1),
                     QString::number(pixelsToTwips(this, header->sectionSize(column))));
    }
    writeSetting(setting::TreeWidth,
                 QString::number(pixelsToTwips(this, m_ui->picSplitterContainer->sizes().value(0))));
}

void DatabaseExplorer::TimerPopulateTree()
{
    if (!checkDataFiles()) {
        Q_EMIT exitRequested();
        return;
    }
    m_treeModel->clear();
    auto* root = new QStandardItem(QStringLiteral("My Folders"));
    root->setData(QStringLiteral("db"), Qt::UserRole);
    m_treeModel->appendRow(root);
    m_ui->tv1->setCurrentIndex(root->index());
}

void DatabaseExplorer::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        // The list's quarter widths need the list's real width, known once the window is shown.
        m_shown = true;
        setupListColumns();
    }
}

void DatabaseExplorer::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // The exit sequence hides the window itself once it has read the layout.
    event->ignore();
    Q_EMIT exitRequested();
}

} // namespace dossaro
