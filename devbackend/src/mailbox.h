#pragma once
// Where e-mail goes: the dev mailbox in dev mode; outside it, nowhere (codes are never logged).

#include "devbackend/src/context.h"

#include <optional>
#include <string>

namespace orvo::devbackend {

class Mailbox
{
public:
    explicit Mailbox(Context &ctx) : ctx_(ctx) {}

    void send(const std::string &to, const std::string &subject, const std::string &body,
              const std::optional<std::string> &code, const std::optional<std::string> &link);
    json messagesFor(const std::string &email);

private:
    Context &ctx_;
};

} // namespace orvo::devbackend
