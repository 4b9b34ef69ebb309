#pragma once
// Refuses an edit that would make the text longer than a number of characters, counted as code
// points: an emoji or any other character outside the basic plane counts once, not twice.

#include <QValidator>

namespace orvo::breach {

class CodePointLimit : public QValidator
{
    Q_OBJECT
public:
    CodePointLimit(int maxCodePoints, QObject *parent = nullptr);

    static qsizetype count(const QString &text);
    State validate(QString &input, int &pos) const override;

private:
    int limit;
};

} // namespace orvo::breach
