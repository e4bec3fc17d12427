// Go to Code: the toolbar's box and Edit > Go to Code... take a code, typed or scanned, and show its entry. A
// barcode scanner types the code and Enter as fast keystrokes; while the tree or the list has the focus, such a burst
// that begins with the code prefix and goes on with a digit is sent to the box, so that a scan needs no click first.
// Slower typing stays the tree's and the list's own (their type-ahead finds names).

#include "explorer/DatabaseExplorer.h"
#include "ui_DatabaseExplorer.h"

#include "core/EntryCode.h"
#include "db/EntryCodes.h"
#include "explorer/DocumentList.h"
#include "explorer/ExplorerSelection.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>

namespace dossaro {

namespace {

// A scanner's keystrokes come a few milliseconds apart; a person's rarely under 50.
constexpr qint64 kScannerGapMs = 50;
constexpr int kStatusMs = 10000;

bool isDigitText(const QString& text)
{
    return text.size() == 1 && text.front() >= QLatin1Char('0') && text.front() <= QLatin1Char('9');
}

} // namespace

void DatabaseExplorer::connectGoToCode()
{
    m_goToCodeBox = new QLineEdit(this);
    m_goToCodeBox->setObjectName(QStringLiteral("txtGoToCode"));
    m_goToCodeBox->setPlaceholderText(QStringLiteral("Go to code"));
    m_goToCodeBox->setToolTip(QStringLiteral("Type or scan an entry's code and press Enter (Ctrl+G)"));
    m_goToCodeBox->setFixedWidth(m_goToCodeBox->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 12 + 16);
    m_goToCodeBox->setClearButtonEnabled(false);
    // A bar of its own on the main toolbar's row, after the buttons; View > Toolbar shows and hides both.
    auto* bar = new QToolBar(QStringLiteral("Go to Code"), this);
    bar->setObjectName(QStringLiteral("GoToCodeBar"));
    bar->setMovable(m_ui->Toolbar1->isMovable());
    bar->addWidget(m_goToCodeBox);
    addToolBar(toolBarArea(m_ui->Toolbar1), bar);
    connect(m_ui->mnuToolbar, &QAction::toggled, bar, &QWidget::setVisible);
    connect(m_goToCodeBox, &QLineEdit::returnPressed, this, [this] { goToCode(m_goToCodeBox->text()); });

    m_goToCodeAction = new QAction(QStringLiteral("&Go to Code..."), this);
    m_goToCodeAction->setObjectName(QStringLiteral("mnuGoToCode"));
    m_goToCodeAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    m_goToCodeAction->setShortcutContext(Qt::WindowShortcut);
    m_ui->mnuEdit->addSeparator();
    m_ui->mnuEdit->addAction(m_goToCodeAction);
    connect(m_goToCodeAction, &QAction::triggered, this, [this] {
        m_goToCodeBox->setFocus(Qt::ShortcutFocusReason);
        m_goToCodeBox->selectAll();
    });
    m_keyGap.start();
}

bool DatabaseExplorer::goToCode(const QString& text)
{
    const auto refuse = [this](const QString& why) {
        m_ui->StatusBar1->showMessage(why, kStatusMs);
        QApplication::beep();
        m_goToCodeBox->setFocus(Qt::OtherFocusReason);
        m_goToCodeBox->selectAll();
        return false;
    };
    qint64 code = 0;
    QString reason;
    const QString prefix = entry_code::configuredPrefix();
    if (!entry_code::parse(text, prefix, &code, &reason)) {
        return refuse(reason);
    }
    const QString shown = entry_code::format(code, prefix);
    RecordData entry;
    bool found = false;
    EngineError error;
    if (!entry_codes::readEntryByCode(code, &entry, &found, &error)) {
        return refuse(QStringLiteral("The code ") + shown + QStringLiteral(" could not be looked up: ") +
                      error.description);
    }
    if (!found) {
        return refuse(QStringLiteral("No entry has the code ") + shown + QLatin1Char('.'));
    }
    // An entry another desk added since the tree was filled is found after a refresh.
    TreeNode* node = ExplorerSelection::nodeOfPath(m_tree->nodes(), entry);
    if (!node && PopulateTree()) {
        node = ExplorerSelection::nodeOfPath(m_tree->nodes(), entry);
    }
    if (!node) {
        return refuse(QStringLiteral("The entry of the code ") + shown + QStringLiteral(" is not in the tree."));
    }
    m_tree->select(node);
    tv1_Click();
    if (entry.Level == Level::Document) {
        for (int row = 0; row < m_listModel->rowCount(); ++row) {
            if (m_listModel->rowAt(row).document.code == code) {
                m_ui->ListView1->selectionModel()->setCurrentIndex(
                    m_listModel->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                m_ui->ListView1->scrollTo(m_listModel->index(row, 0));
                break;
            }
        }
    }
    m_ui->StatusBar1->showMessage(shown + QStringLiteral(": ") + GetEntryName(entry), kStatusMs);
    if (isMinimized()) {
        showNormal();
    }
    raise();
    activateWindow();
    // The next scan replaces the text.
    m_goToCodeBox->setText(shown);
    m_goToCodeBox->setFocus(Qt::OtherFocusReason);
    m_goToCodeBox->selectAll();
    return true;
}

bool DatabaseExplorer::scannerKey(QKeyEvent* key)
{
    const qint64 gap = m_keyGap.restart();
    if (m_scanning) {
        // The burst goes on in the box; an event still addressed to the view is handed over.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            m_scanning = false;
            goToCode(m_goToCodeBox->text());
            return true;
        }
        if (gap < kScannerGapMs && !key->text().isEmpty() && key->text().front().isPrint()) {
            m_goToCodeBox->insert(key->text());
            return true;
        }
        m_scanning = false;
    }
    const QString text = key->text();
    if (text.isEmpty() || !text.front().isPrint() ||
        key->modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier)) {
        m_keyBurst.clear();
        return false;
    }
    if (gap >= kScannerGapMs) {
        m_keyBurst.clear();
    }
    const QString prefix = entry_code::configuredPrefix();
    if (m_keyBurst.size() >= prefix.size() && m_keyBurst.startsWith(prefix, Qt::CaseInsensitive) && isDigitText(text)) {
        // The prefix went to the view's type-ahead; from here on the code is the box's.
        m_scanning = true;
        m_goToCodeBox->setText(m_keyBurst + text);
        m_goToCodeBox->setFocus(Qt::OtherFocusReason);
        m_keyBurst.clear();
        return true;
    }
    m_keyBurst += text;
    if (!prefix.startsWith(m_keyBurst, Qt::CaseInsensitive)) {
        m_keyBurst.clear();
    }
    return false;
}

} // namespace dossaro
