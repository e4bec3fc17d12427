#pragma once

#include "core/MessageService.h"

#include <QList>

namespace dossaro::test {

// Installs itself as the message service for its lifetime, answers with the answers it was told (then
// the default button) and keeps every message it was shown.
class RecordingMessageService final : public MessageService
{
public:
    RecordingMessageService();
    ~RecordingMessageService() override;

    MessageAnswer ask(const Message& message) override;

    void pushAnswer(MessageAnswer answer) { m_answers << answer; }
    const QList<Message>& shown() const { return m_shown; }
    qsizetype count() const { return m_shown.size(); }
    const Message& last() const { return m_shown.last(); }
    void clear()
    {
        m_shown.clear();
        m_answers.clear();
    }

private:
    QList<MessageAnswer> m_answers;
    QList<Message> m_shown;
    MessageService* m_previous = nullptr;
};

// The text of the message a refused change shows, for the engine's `description`.
QString transactionMessage(const QString& description);

} // namespace dossaro::test
