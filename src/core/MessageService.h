#pragma once

#include <QString>

// Every message box and question of the program goes through the one installed message service:
// title, text, icon and buttons in, the answer out. The window layer installs a message-box
// implementation; tests install a recorder that is told its next answers.
namespace dossaro {

enum class MessageIcon { None, Information, Question, Warning, Critical };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct Message
{
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

class MessageService
{
public:
    virtual ~MessageService() = default;
    virtual MessageAnswer ask(const Message& message) = 0;

    // The installed service; a silent one answering the default button when none is installed.
    static MessageService& instance();
    // Does not take ownership; nullptr restores the silent default.
    static void install(MessageService* service);
};

// The titles of the user's own mistakes, one text each: a field left empty or too long (with a stop icon), a name
// that is taken or criteria that are refused, a command given without the selection it needs (mostly with an
// information icon).
inline const QString kFieldErrorTitle = QStringLiteral("User Error!");
inline const QString kUserEntryErrorTitle = QStringLiteral("User Entry Error!");
inline const QString kSelectionErrorTitle = QStringLiteral("User Error.");

MessageAnswer showMessage(const QString& title, const QString& text, MessageIcon icon = MessageIcon::None,
                          MessageButtons buttons = MessageButtons::Ok);

// The answer a dialog gives when it is dismissed without a choice.
MessageAnswer defaultAnswer(MessageButtons buttons);

} // namespace dossaro
