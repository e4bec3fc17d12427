#pragma once

#include "core/MessageService.h"
#include "db/Level.h"

#include <QString>

namespace dossaro {

// What the end of a tree label edit leads to. The new name is trimmed; a blank name and a name too long
// once encoded are refused with the message to show; a name equal to the label's text leaves everything
// as it is (the edit ended without a change); any other name is to be renamed to.
struct LabelEditCheck
{
    enum class Outcome { Refused, Unchanged, Rename };

    Outcome outcome = Outcome::Refused;
    QString name;
    Message refusal;
};

LabelEditCheck checkLabelEdit(Level level, const QString& oldText, const QString& newText);

} // namespace dossaro
