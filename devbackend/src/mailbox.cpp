/*
 * Stores outgoing mail in the dev_mailbox table in dev mode, with any code or link beside the
 * text. It reads the mail back per address for the dev endpoint.
 */
#include "devbackend/src/mailbox.h"

#include <iostream>

namespace orvo::devbackend {

void Mailbox::send(const std::string &to, const std::string &subject, const std::string &body,
                   const std::optional<std::string> &code, const std::optional<std::string> &link)
{
    // Outside dev mode nothing is stored, and only the recipient is logged, never the code or
    // link.
    if (!ctx_.config.dev) {
        std::cerr << "mail to " << to << " not delivered: start with --dev to use the dev mailbox\n";
        return;
    }
    // A missing code or link becomes SQL NULL, which messagesFor turns back into JSON null.
    ctx_.db.execute("INSERT INTO dev_mailbox (email, subject, body, code, link, sent_at) VALUES (?, ?, ?, ?, ?, ?)",
                    {to, subject, body, code ? SqlValue(*code) : SqlValue(nullptr),
                     link ? SqlValue(*link) : SqlValue(nullptr), isoNow()});
    std::cerr << "mail to " << to << ": " << subject << " (in the dev mailbox)\n";
}

json Mailbox::messagesFor(const std::string &email)
{
    json messages = json::array();
    // Sorted oldest first by id. The email column is NOCASE, so the address matches regardless of
    // letter case.
    for (const Row &row :
         ctx_.db.query("SELECT email, subject, body, code, link, sent_at FROM dev_mailbox WHERE email = ? ORDER BY id",
                       {email})) {
        messages.push_back({{"to", row.text("email")},
                            {"subject", row.text("subject")},
                            {"text", row.text("body")},
                            {"code", row.isNull("code") ? json(nullptr) : json(row.text("code"))},
                            {"link", row.isNull("link") ? json(nullptr) : json(row.text("link"))},
                            {"sent_at", row.text("sent_at")}});
    }
    return messages;
}

} // namespace orvo::devbackend
