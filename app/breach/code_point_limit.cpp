/*
 * Counts code points in UTF-16 text by folding each high-low surrogate pair into one. validate
 * answers Acceptable up to the limit and Invalid beyond it.
 */
#include "app/breach/code_point_limit.h"

#include <QStringView>

namespace orvo::breach {

CodePointLimit::CodePointLimit(int maxCodePoints, QObject *parent) : QValidator(parent), limit(maxCodePoints) {}

qsizetype CodePointLimit::count(const QString &text)
{
    qsizetype points = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A lone surrogate still counts as one.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        ++points;
    }
    return points;
}

QValidator::State CodePointLimit::validate(QString &input, int &) const
{
    return count(input) <= limit ? Acceptable : Invalid;
}

} // namespace orvo::breach
