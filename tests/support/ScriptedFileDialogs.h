#pragma once

#include "ui/FileDialogService.h"

#include <QList>

namespace dossaro::test {

// Installs itself as the file-dialog service for its lifetime, answers with the answers it was told (then
// as if cancelled) and keeps every request it was shown.
class ScriptedFileDialogs final : public FileDialogService
{
public:
    ScriptedFileDialogs() { FileDialogService::install(this); }
    ~ScriptedFileDialogs() override { FileDialogService::install(nullptr); }

    FileDialogAnswer show(const FileDialogRequest& request) override
    {
        m_requests << request;
        return m_answers.isEmpty() ? FileDialogAnswer{} : m_answers.takeFirst();
    }

    void pushAnswer(const FileDialogAnswer& answer) { m_answers << answer; }
    void pushFiles(const QStringList& files, int filterIndex = 0)
    {
        FileDialogAnswer answer;
        answer.accepted = true;
        answer.files = files;
        answer.filterIndex = filterIndex;
        m_answers << answer;
    }
    void pushCancel() { m_answers << FileDialogAnswer{}; }
    const QList<FileDialogRequest>& requests() const { return m_requests; }

private:
    QList<FileDialogAnswer> m_answers;
    QList<FileDialogRequest> m_requests;
};

} // namespace dossaro::test
