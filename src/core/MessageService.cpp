/*
 * Routes every message through the installed MessageService. When none is installed, a silent
 * service answers each question with defaultAnswer. showMessage packs its arguments into a Message
 * and asks instance(), and install switches the service for all later calls.
 */
#include "core/MessageService.h"

namespace dossaro {

namespace {

class SilentMessageService final : public MessageService
{
public:
    MessageAnswer ask(const Message& message) override { return defaultAnswer(message.buttons); }
};

SilentMessageService g_silent;
MessageService* g_installed = nullptr;

} // namespace

MessageService& MessageService::instance()
{
    return g_installed ? *g_installed : static_cast<MessageService&>(g_silent);
}

void MessageService::install(MessageService* service)
{
    g_installed = service;
}

MessageAnswer showMessage(const QString& title, const QString& text, MessageIcon icon, MessageButtons buttons)
{
    return MessageService::instance().ask(Message{title, text, icon, buttons});
}

// Picks the least committing answer: Ok for a lone Ok button, Cancel where one exists, No for
// YesNo.
MessageAnswer defaultAnswer(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
        return MessageAnswer::Ok;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel:
        return MessageAnswer::Cancel;
    case MessageButtons::YesNo:
        return MessageAnswer::No;
    }
    return MessageAnswer::Cancel;
}

} // namespace dossaro
