/*
 * Wraps a file dialog in a property-style object. Flags is a bit mask that the setters translate
 * to and from small mode numbers. The filter is a single string of "description|patterns" pairs,
 * and FilterIndex is 1-based. showDialog copies all of this into a FileDialogRequest for
 * FileDialogService and then writes the answer back into FileName, the selection, FilterIndex, the
 * read-only flag and InitDir. FileDialogTarget sorts a widget or string into a kind, so that
 * ShowOpen and ShowSave can add fitting filters and then load or save its contents.
 */
#include "ui/FileDialog.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace dossaro {

namespace {

bool writeText(const QString& path, const QString& text)
{
    // WriteOnly with Truncate replaces any existing file rather than appending to it.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    // The write succeeds only when every UTF-8 byte was written and the flush did not fail.
    return file.write(bytes) == bytes.size() && file.flush();
}

bool readText(const QString& path, QString* text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    *text = QString::fromUtf8(file.readAll());
    return true;
}

bool isHtmlFile(const QString& path)
{
    // The test ignores case, so "Notes.HTML" counts as HTML.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("htm") || suffix == QLatin1String("html");
}

} // namespace

FileDialogTarget::FileDialogTarget(QWidget* widget) : m_widget(widget)
{
    // QTextEdit is tested first. QPlainTextEdit does not derive from it, so a plain text box falls
    // through to Text. A widget of any other kind leaves m_kind as the class initializes it.
    if (qobject_cast<QTextEdit*>(widget)) {
        m_kind = Kind::RichText;
    } else if (qobject_cast<QLabel*>(widget)) {
        m_kind = Kind::Picture;
    } else if (qobject_cast<QListWidget*>(widget) || qobject_cast<QComboBox*>(widget)) {
        m_kind = Kind::List;
    } else if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget)) {
        m_kind = Kind::Text;
    }
}

// A null string pointer gives a target of kind None.
FileDialogTarget::FileDialogTarget(QString* text) : m_kind(text ? Kind::Text : Kind::None), m_text(text) {}

void CDialog::setAction(int action)
{
    // 1 opens, 2 saves, and any other value does nothing.
    if (action == 1) {
        ShowOpen();
    } else if (action == 2) {
        ShowSave();
    }
}

int CDialog::MultiSelect() const
{
    // Mode 0 means no multi-select, 1 means multi-select without the explorer flag, and 2 means
    // both bits are set.
    if (!(Flags & kAllowMultiSelect)) {
        return 0;
    }
    return (Flags & kExplorer) ? 2 : 1;
}

void CDialog::setMultiSelect(int mode)
{
    if (mode == 0) {
        Flags &= ~(kAllowMultiSelect | kExplorer);
    } else if (mode == 1) {
        Flags = (Flags | kAllowMultiSelect) & ~kExplorer;
    } else if (mode == 2) {
        Flags |= kAllowMultiSelect | kExplorer;
    }
}

int CDialog::FileReadOnly() const
{
    // The hide bit wins: a set kHideReadOnly reads as 2 even when kReadOnly is also set.
    if (Flags & kHideReadOnly) {
        return 2;
    }
    return (Flags & kReadOnly) ? 1 : 0;
}

void CDialog::setFileReadOnly(int mode)
{
    if (mode == 0) {
        Flags &= ~(kReadOnly | kHideReadOnly);
    } else if (mode == 1) {
        Flags = (Flags | kReadOnly) & ~kHideReadOnly;
    } else if (mode == 2) {
        // Mode 2 adds the hide bit but keeps kReadOnly, so reading it back gives 2 either way.
        Flags |= kHideReadOnly;
    }
}

void CDialog::setFileMustExist(int mode)
{
    // Modes 1, 2 and 6 only add bits, while 3 to 5 also clear some. An unknown mode changes
    // nothing, not even m_fileMustExist.
    switch (mode) {
    case 1:
        Flags |= kPathMustExist | kFileMustExist;
        break;
    case 2:
        Flags |= kPathMustExist;
        break;
    case 3:
        Flags = (Flags & ~(kPathMustExist | kFileMustExist)) | kCreatePrompt;
        break;
    case 4:
        Flags = (Flags & ~kFileMustExist) | kCreatePrompt | kPathMustExist;
        break;
    case 5:
        Flags = (Flags & ~kPathMustExist) | kOverwritePrompt;
        break;
    case 6:
        Flags |= kPathMustExist | kOverwritePrompt;
        break;
    default:
        return;
    }
    m_fileMustExist = mode;
}

void CDialog::setFileMustBeWriteable(bool writable)
{
    Flags = writable ? (Flags | kNoReadOnlyReturn) : (Flags & ~kNoReadOnlyReturn);
}

void CDialog::AddFilter(const QString& description, const QString& filespec, bool defaultFilter)
{
    // After a dialog has been shown, the first AddFilter starts a new filter string instead of
    // extending the old one.
    if (m_filterResetPending) {
        m_filter.clear();
        m_filterResetPending = false;
    }
    if (!m_filter.isEmpty() && !m_filter.endsWith(QLatin1Char('|'))) {
        m_filter += QLatin1Char('|');
    }
    m_filter += description;
    // A single pattern is repeated in the description, for example "Text Files (*.txt)|*.txt"; a
    // list with ';' is left out of the description.
    if (!filespec.contains(QLatin1Char(';'))) {
        m_filter += QStringLiteral(" (") + filespec + QLatin1Char(')');
    }
    m_filter += QLatin1Char('|') + filespec;
    if (defaultFilter) {
        // The index is the pair just added: with two pairs the string holds 3 pipes, and (3 + 1) /
        // 2 = 2. A trailing pipe left by AddDefaultFilters adds no separator, so the count still
        // works.
        FilterIndex = static_cast<qint16>((m_filter.count(QLatin1Char('|')) + 1) / 2);
    }
}

void CDialog::AddDefaultFilters(const FileDialogTarget& target)
{
    switch (target.kind()) {
    case FileDialogTarget::Kind::RichText:
        AddFilter(QStringLiteral("All Document files"), QStringLiteral("*.rtf;*.txt"));
        AddFilter(QStringLiteral("Rich Text Box files"), QStringLiteral("*.rtf"));
        AddFilter(QStringLiteral("Text Files"), QStringLiteral("*.txt"));
        break;
    case FileDialogTarget::Kind::Picture:
        AddFilter(QStringLiteral("All Image files"), QStringLiteral("*.bmp;*.dib;*.wmf;*.emf;*.ico;*.cur"));
        AddFilter(QStringLiteral("Bitmaps"), QStringLiteral("*.bmp;*.dib"));
        AddFilter(QStringLiteral("Metafiles"), QStringLiteral("*.wmf;*.emf"));
        AddFilter(QStringLiteral("Icons"), QStringLiteral("*.ico;*.cur"));
        break;
    case FileDialogTarget::Kind::List:
        AddFilter(QStringLiteral("Data Files"), QStringLiteral("*.dat;*.lst"));
        break;
    case FileDialogTarget::Kind::Text:
        AddFilter(QStringLiteral("Text files "), QStringLiteral("*.txt"));
        break;
    case FileDialogTarget::Kind::None:
        break;
    }
    // "All Files" is added only after some filter, so a target of kind None with no filters gets
    // none. The trailing pipe lets a later AddFilter append directly.
    if (!m_filter.isEmpty()) {
        if (!m_filter.endsWith(QLatin1Char('|'))) {
            m_filter += QLatin1Char('|');
        }
        m_filter += QStringLiteral("All Files (*.*)|*.*|");
    }
}

QStringList CDialog::nameFilters() const
{
    QStringList parts = m_filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts come in description/pattern pairs, and the empty part after a trailing pipe has no
    // partner, so the loop skips it.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const QString spec = parts[i + 1];
        const QString shown = QStringLiteral(" (") + spec + QLatin1Char(')');
        // The " (patterns)" that AddFilter added is stripped before being rebuilt with spaces:
        // "Bitmaps|*.bmp;*.dib" becomes "Bitmaps (*.bmp *.dib)".
        if (description.endsWith(shown)) {
            description.chop(shown.size());
        }
        // QFileDialog's "*.*" wants a dot; the filter means every file.
        QString patterns = spec;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        if (patterns == QLatin1String("*.*")) {
            patterns = QStringLiteral("*");
        }
        filters << description.trimmed() + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters;
}

QString CDialog::SelectedFile(int index) const
{
    // Selections are numbered from 1, and an index out of range gives an empty string.
    return index >= 1 && index <= m_selected.size() ? m_selected[index - 1] : QString();
}

bool CDialog::showDialog(FileDialogRequest::Mode mode)
{
    FileDialogRequest request;
    request.mode = mode;
    request.owner = lHwnd;
    request.title = DialogTitle;
    request.directory = InitDir;
    request.fileName = FileName;
    request.nameFilters = nameFilters();
    // FilterIndex is 1-based and the request is 0-based, so 1 is sent as 0; the answer is
    // converted back below.
    request.filterIndex = FilterIndex - 1;
    request.defaultSuffix = DefaultExt;
    // Multi-select applies to Open only, and the read-only box is checked only when it is shown.
    request.multiSelect = mode == FileDialogRequest::Mode::Open && (Flags & kAllowMultiSelect);
    request.fileMustExist = (Flags & kFileMustExist) != 0;
    request.confirmOverwrite = (Flags & kOverwritePrompt) != 0;
    request.pathMustExist = (Flags & kPathMustExist) != 0;
    request.createPrompt = (Flags & kCreatePrompt) != 0;
    request.noReadOnlyReturn = (Flags & kNoReadOnlyReturn) != 0;
    request.readOnlyBox = !(Flags & kHideReadOnly);
    request.readOnlyChecked = request.readOnlyBox && (Flags & kReadOnly);
    m_action = mode == FileDialogRequest::Mode::Open ? 1 : 2;

    const FileDialogAnswer answer = FileDialogService::instance().show(request);
    // The flag is set whatever the answer, so the filters added for this dialog are replaced by
    // the next AddFilter call.
    m_filterResetPending = true;
    // On cancel, or when no file comes back, Cancelled is set and FileName, the selection and
    // InitDir keep their old values.
    if (!answer.accepted || answer.files.isEmpty()) {
        Cancelled = true;
        return false;
    }
    if (answer.filterIndex >= 0) {
        FilterIndex = static_cast<qint16>(answer.filterIndex + 1);
    }
    // The read-only box's state comes back in the flags, as the system dialogs return it.
    if (request.readOnlyBox) {
        Flags = answer.readOnlyChecked ? (Flags | kReadOnly) : (Flags & ~kReadOnly);
    }
    FileName = answer.files.first();
    // Without multi-select the selection holds only FileName, even if the service returned more.
    m_selected = request.multiSelect ? answer.files : QStringList{FileName};
    if (!(Flags & kNoChangeDir)) {
        // Unless kNoChangeDir is set, the next dialog starts where this one ended, or in the
        // chosen file's folder when the service gives no directory.
        InitDir = answer.directory.isEmpty() ? QFileInfo(FileName).absolutePath() : answer.directory;
    }
    m_fileTitle = QFileInfo(FileName).fileName();
    return true;
}

bool CDialog::ShowOpen()
{
    return showDialog(FileDialogRequest::Mode::Open);
}

bool CDialog::ShowOpen(const FileDialogTarget& target)
{
    // Default filters are added only when the caller added none; the target is loaded only after a
    // file was chosen.
    if (m_filter.isEmpty()) {
        AddDefaultFilters(target);
    }
    if (!ShowOpen()) {
        return false;
    }
    LoadInto(target);
    return true;
}

bool CDialog::ShowSave()
{
    // Saving always hides the read-only box, and the bit stays set, so FileReadOnly reads 2
    // afterwards.
    Flags |= kHideReadOnly;
    return showDialog(FileDialogRequest::Mode::Save);
}

bool CDialog::ShowSave(const FileDialogTarget& target)
{
    // Default filters are added only when the caller added none; the target's contents are written
    // only after a name was chosen.
    if (m_filter.isEmpty()) {
        AddDefaultFilters(target);
    }
    if (!ShowSave()) {
        return false;
    }
    SaveFrom(target);
    return true;
}

bool CDialog::SaveFrom(const FileDialogTarget& target) const
{
    // An empty FileName writes nothing and answers false.
    if (FileName.isEmpty()) {
        return false;
    }
    switch (target.kind()) {
    case FileDialogTarget::Kind::RichText: {
        const auto* edit = qobject_cast<QTextEdit*>(target.widget());
        // A .htm or .html name saves the box as HTML; any other name saves its plain text.
        return writeText(FileName, isHtmlFile(FileName) ? edit->toHtml() : edit->toPlainText());
    }
    case FileDialogTarget::Kind::Picture:
        return qobject_cast<QLabel*>(target.widget())->pixmap().save(FileName);
    case FileDialogTarget::Kind::List: {
        QStringList lines;
        if (const auto* list = qobject_cast<QListWidget*>(target.widget())) {
            for (int i = 0; i < list->count(); ++i) {
                lines << list->item(i)->text();
            }
        } else if (const auto* combo = qobject_cast<QComboBox*>(target.widget())) {
            for (int i = 0; i < combo->count(); ++i) {
                lines << combo->itemText(i);
            }
        }
        // Each item is written on its own line ending in '\n', and an empty list gives an empty
        // file.
        return writeText(FileName, lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }
    case FileDialogTarget::Kind::Text:
        // A string target takes precedence over a widget.
        if (target.text()) {
            return writeText(FileName, *target.text());
        }
        if (const auto* line = qobject_cast<QLineEdit*>(target.widget())) {
            return writeText(FileName, line->text());
        }
        return writeText(FileName, qobject_cast<QPlainTextEdit*>(target.widget())->toPlainText());
    case FileDialogTarget::Kind::None:
        break;
    }
    return false;
}

bool CDialog::LoadInto(const FileDialogTarget& target) const
{
    // Pictures are loaded by QPixmap directly, and a file it cannot read leaves the label
    // unchanged.
    if (target.kind() == FileDialogTarget::Kind::Picture) {
        QPixmap picture;
        if (!picture.load(FileName)) {
            return false;
        }
        qobject_cast<QLabel*>(target.widget())->setPixmap(picture);
        return true;
    }
    QString text;
    // A target of kind None, or a file that cannot be read, answers false before any control is
    // touched.
    if (target.kind() == FileDialogTarget::Kind::None || !readText(FileName, &text)) {
        return false;
    }
    switch (target.kind()) {
    case FileDialogTarget::Kind::RichText: {
        auto* edit = qobject_cast<QTextEdit*>(target.widget());
        if (isHtmlFile(FileName)) {
            edit->setHtml(text);
        } else {
            edit->setPlainText(text);
        }
        break;
    }
    case FileDialogTarget::Kind::List: {
        // The final newline leaves an empty last part, which is dropped, and '\r' is removed so
        // CRLF files load too: "a\r\nb\r\n" gives "a" and "b".
        QStringList lines = text.split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty()) {
            lines.removeLast();
        }
        for (QString& line : lines) {
            if (line.endsWith(QLatin1Char('\r'))) {
                line.chop(1);
            }
        }
        // The old items are replaced and the first row is made current when there is one.
        if (auto* list = qobject_cast<QListWidget*>(target.widget())) {
            list->clear();
            list->addItems(lines);
            if (list->count() > 0) {
                list->setCurrentRow(0);
            }
        } else if (auto* combo = qobject_cast<QComboBox*>(target.widget())) {
            combo->clear();
            combo->addItems(lines);
            if (combo->count() > 0) {
                combo->setCurrentIndex(0);
            }
        }
        break;
    }
    case FileDialogTarget::Kind::Text:
        if (target.text()) {
            *target.text() = text;
        } else if (auto* line = qobject_cast<QLineEdit*>(target.widget())) {
            line->setText(text);
        } else {
            qobject_cast<QPlainTextEdit*>(target.widget())->setPlainText(text);
        }
        break;
    default:
        break;
    }
    return true;
}

} // namespace dossaro
