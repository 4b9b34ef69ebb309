#pragma once
// A card of account rows: rounded corners, a faint white fill, the hairline border and thin lines
// between the rows.

#include <QWidget>

class QVBoxLayout;

namespace orvo::account {

class AccountRow;

class AccountCard : public QWidget
{
    Q_OBJECT
public:
    explicit AccountCard(QWidget *parent = nullptr);

    // Adds `row` under the rows already there; the card owns it.
    AccountRow *addRow(AccountRow *row);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *rows;
};

} // namespace orvo::account
