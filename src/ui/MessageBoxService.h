#pragma once

#include "core/MessageService.h"

namespace dossaro {

// The message service as message boxes. The busy pointer is lifted while a box is up, so that a question
// never shows an hourglass.
class MessageBoxService final : public MessageService
{
public:
    MessageAnswer ask(const Message& message) override;
};

} // namespace dossaro
