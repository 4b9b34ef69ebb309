#pragma once
// The scrolling page of the account screens: the shared background and a centred column at most
// 560 wide that the screen fills with its cards.

#include <QWidget>

class QVBoxLayout;

namespace orvo::account {

class AccountPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 560;

protected:
    AccountPage(int bottomMargin, QWidget *parent);

    QVBoxLayout *column() const { return _column; }
    QWidget *content() const { return _content; }
    // A grey section label above a card.
    void addSectionLabel(const QString &text);
    // The page title under the top bar.
    void addTitle(const QString &text);
    // A small centred line at the end of the list.
    void addFooter(const QString &text, const QString &objectName);
    // The back control of a pushed page; it pops the page.
    void addBackButton();

private:
    QWidget *_content;
    QVBoxLayout *_column;
};

} // namespace orvo::account
