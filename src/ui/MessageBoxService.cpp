/*
 * Shows a Message as a modal QMessageBox over the active window. It maps the program's icon and
 * button sets to Qt's, and maps the clicked button back to a MessageAnswer. While the box is up,
 * the whole override-cursor stack is taken off, and afterwards it is pushed back in its former
 * order.
 */
#include "ui/MessageBoxService.h"

#include <QApplication>
#include <QCursor>
#include <QList>
#include <QMessageBox>

namespace dossaro {

namespace {

QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None:
        return QMessageBox::NoIcon;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons boxButtons(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
        return QMessageBox::Ok;
    case MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// Messages keep their texts' line breaks as the program composes them (CR LF, or LF CR); a label wants LF.
QString displayText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    // Folding the two-character pairs first keeps "\r\n" from turning into two breaks; only lone
    // CRs are left for this step.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

MessageAnswer MessageBoxService::ask(const Message& message)
{
    QList<QCursor> lifted;
    while (QApplication::overrideCursor()) {
        // Prepending the top cursor each time rebuilds the stack bottom first. For example, with A
        // at the bottom and B on top, the list becomes [A, B], and the loop after exec pushes A
        // and then B, leaving B on top again.
        lifted.prepend(*QApplication::overrideCursor());
        QApplication::restoreOverrideCursor();
    }

    QMessageBox box(boxIcon(message.icon), message.title, displayText(message.text), boxButtons(message.buttons),
                    QApplication::activeWindow());
    // Plain text, so angle brackets or ampersands in a message are shown as typed rather than read
    // as markup.
    box.setTextFormat(Qt::PlainText);
    const int result = box.exec();

    for (const QCursor& cursor : lifted) {
        QApplication::setOverrideCursor(cursor);
    }

    switch (result) {
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    // Any other result falls back to the default answer of the message's button set.
    default:
        return defaultAnswer(message.buttons);
    }
}

} // namespace dossaro
