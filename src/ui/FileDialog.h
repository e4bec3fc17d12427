#pragma once

#include "ui/FileDialogService.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace dossaro {

// What a file dialog can fill or empty: a rich text box (QTextEdit), a picture (QLabel), a list
// (QListWidget, QComboBox), a text (QLineEdit, QPlainTextEdit) or a plain text value.
class FileDialogTarget
{
public:
    enum class Kind { None, RichText, Picture, List, Text };

    FileDialogTarget(QWidget* widget);
    FileDialogTarget(QString* text);

    Kind kind() const { return m_kind; }
    QWidget* widget() const { return m_widget; }
    QString* text() const { return m_text; }

private:
    Kind m_kind = Kind::None;
    QWidget* m_widget = nullptr;
    QString* m_text = nullptr;
};

// The open and save dialogs with their option flags, filter list and chosen files, as one object per
// dialog: Cancelled is never reset, so callers take a fresh object each time. The dialog itself comes
// from the installed FileDialogService. Texts are read and written as UTF-8.
class CDialog
{
public:
    // The flag bits callers and the properties below set.
    static constexpr quint32 kReadOnly = 0x1;
    static constexpr quint32 kOverwritePrompt = 0x2;
    static constexpr quint32 kHideReadOnly = 0x4;
    static constexpr quint32 kNoChangeDir = 0x8;
    static constexpr quint32 kAllowMultiSelect = 0x200;
    static constexpr quint32 kPathMustExist = 0x800;
    static constexpr quint32 kFileMustExist = 0x1000;
    static constexpr quint32 kCreatePrompt = 0x2000;
    static constexpr quint32 kNoReadOnlyReturn = 0x8000;
    static constexpr quint32 kExplorer = 0x80000;

    QString DialogTitle;
    QString FileName;
    QString InitDir;
    QString DefaultExt;
    qint16 FilterIndex = 1;
    qint32 MaxFileSize = 256;
    quint32 Flags = 0;
    QWidget* lHwnd = nullptr;
    bool Cancelled = false;

    // 1 shows the open dialog, 2 the save dialog; other values do nothing.
    void setAction(int action);
    int Action() const { return m_action; }

    int MultiSelect() const;
    void setMultiSelect(int mode);
    int FileReadOnly() const;
    void setFileReadOnly(int mode);
    int FileMustExist() const { return m_fileMustExist; }
    void setFileMustExist(int mode);
    bool FileMustBeWritable() const { return (Flags & kNoReadOnlyReturn) != 0; }
    void setFileMustBeWriteable(bool writable);

    QString Filter() const { return m_filter; }
    void setFilter(const QString& filter) { m_filter = filter; }
    void AddFilter(const QString& description, const QString& filespec, bool defaultFilter = false);
    void AddDefaultFilters(const FileDialogTarget& target);
    // The filter list in QFileDialog's form, "Text Files (*.txt)".
    QStringList nameFilters() const;

    QString FileTitle() const { return m_fileTitle; }
    int SelectedFileCount() const { return static_cast<int>(m_selected.size()); }
    // 1-based; the empty text outside 1 to the count.
    QString SelectedFile(int index) const;

    bool ShowOpen();
    bool ShowOpen(const FileDialogTarget& target);
    bool ShowSave();
    bool ShowSave(const FileDialogTarget& target);

    // False when the file cannot be written or read.
    bool SaveFrom(const FileDialogTarget& target) const;
    bool LoadInto(const FileDialogTarget& target) const;

private:
    bool showDialog(FileDialogRequest::Mode mode);

    QString m_filter;
    QString m_fileTitle;
    QStringList m_selected;
    int m_action = 0;
    int m_fileMustExist = 0;
    bool m_filterResetPending = false;
};

} // namespace dossaro
