#pragma once

#include "app/threat/scan_results.h"
#include "app/threat/scan_verdict.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace orvo::threat {

class EcmaRegex;

// The offline heuristic for pasted messages: weighted scam signals, their reasons, and the links.
class ScamRules
{
public:
    static inline const QString kPressure = QStringLiteral("Creates urgency or pressure to act fast");
    static inline const QString kPayment = QStringLiteral("Asks for money, gift cards, or crypto");
    static inline const QString kCredentials =
        QStringLiteral("Tries to harvest passwords, codes, or personal details");
    static inline const QString kImpersonation =
        QStringLiteral("Impersonates a delivery service or government body");
    static inline const QString kLink = QStringLiteral("Contains a link");
    static inline const QString kShortener =
        QStringLiteral("Uses a shortened link that hides its real destination");
    static inline const QString kLookalike = QStringLiteral("Link uses a lookalike (punycode) domain");
    static inline const QString kRawAddress = QStringLiteral("Link points to a raw IP address, not a real site");

    const int score = 0;
    const QStringList reasons;
    const QStringList urls;

    static ScamRules analyse(const QString &text);
    ScanVerdict escalateWith(const QList<UrlScanResult> &urlResults) const;

    // The link pattern as a regular expression. Extraction uses LinkScanner, which gives the same
    // matches in linear time; this stays the reference it is checked against.
    static const EcmaRegex &_urlRe();
    // "[.,;:)\]]+$": the marks that end a sentence rather than a link.
    static const EcmaRegex &_trailingMarks();
    static const QSet<QString> &_shorteners();
    static QString _hostOf(const QString &link);

private:
    ScamRules(int score, QStringList reasons, QStringList urls);
};

} // namespace orvo::threat
