/*
 * Records each message and answers from a queue of pushed answers, falling back to the default for
 * the message's buttons once the queue is empty; transactionMessage builds the expected text of a
 * refused change.
 */
#include "support/RecordingMessageService.h"

namespace dossaro::test {

RecordingMessageService::RecordingMessageService() : m_previous(&MessageService::instance())
{
    MessageService::install(this);
}

RecordingMessageService::~RecordingMessageService()
{
    MessageService::install(nullptr);
}

MessageAnswer RecordingMessageService::ask(const Message& message)
{
    m_shown << message;
    if (!m_answers.isEmpty()) {
        return m_answers.takeFirst();
    }
    return defaultAnswer(message.buttons);
}

QString transactionMessage(const QString& description)
{
    return QStringLiteral("The program encountered the following error:\n\r") + description +
           QStringLiteral("\n\rThe transaction is canceled.");
}

} // namespace dossaro::test
