#pragma once

#include "entry/EntryRequest.h"
#include "entry/EntryRules.h"

#include <QDialog>

#include <memory>
#include <variant>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QMenu;

namespace Ui {
class frmAddFolderOwner;
class frmAddFileCabinet;
class frmAddHangingFolder;
class frmAddFileFolder;
class frmAddDocument;
} // namespace Ui

namespace dossaro {

// One of the five entry windows, built from the Designer form of the request's level: the parent path filled in
// and disabled, the own name (and a document's date, active flag, comments and electronic version) ready to
// type. Save stores through EntryRules; Cancel, Escape and the close box close without storing.
class EntryWindow : public QDialog
{
    Q_OBJECT

public:
    explicit EntryWindow(const EntryRequest& request, QWidget* parent = nullptr);
    ~EntryWindow() override;

    // What the window has stored so far; final once it has closed.
    const EntryResult& entryResult() const { return m_result; }
    // The name field of `level`, one of the window's levels.
    QLineEdit* nameField(Level level) const;
    // The program's help file unless set.
    void setHelpFilePath(const QString& path) { m_helpFilePath = path; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void fillFields();
    void cmdSave_Click();
    void cmdHelp_Click();
    void mnuCopy_Click();
    void mnuCut_Click();
    void mnuPaste_Click();
    void cmdBrowse_Click();
    void cmdRemoveLink_Click();

    // Trims every name field down to the own one; false, with the message shown and the field selected, at the
    // first that is empty or too long.
    bool validNames(QStringList* trimmed);
    bool validDate(QDate* date);
    void offerAnother();
    // Selects the whole own name field and focuses it; the document window also resets its date and box.
    void readyForNext(bool resetDocumentFields);
    void showLink();
    // The entry's code, read-only, with a button that copies it.
    void addCodeRow();
    void showCode();

    // The Designer form of the window's level.
    using Form = std::variant<std::unique_ptr<Ui::frmAddFolderOwner>, std::unique_ptr<Ui::frmAddFileCabinet>,
                              std::unique_ptr<Ui::frmAddHangingFolder>, std::unique_ptr<Ui::frmAddFileFolder>,
                              std::unique_ptr<Ui::frmAddDocument>>;

    // The level's form, set up on the window.
    static Form formFor(Level level, QDialog* window);

    Form m_form;
    QLineEdit* m_code = nullptr;
    QPushButton* m_copyCode = nullptr;
    qint64 m_codeNumber = 0;
    EntryRules m_rules;
    EntryResult m_result;
    QString m_helpFilePath;
    QList<QLineEdit*> m_names;
    QLineEdit* m_date = nullptr;
    QCheckBox* m_active = nullptr;
    QPlainTextEdit* m_comments = nullptr;
    QLineEdit* m_linkPath = nullptr;
    QPushButton* m_removeLink = nullptr;
    QMenu* m_editMenu = nullptr;
    // The document's electronic version as it will be saved: its link flag, path and details.
    RecordData m_link;
};

} // namespace dossaro
