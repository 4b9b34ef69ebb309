#pragma once
// The card at the top of the security screen: how many breaches were found, or that monitoring is
// on, or an invitation to start.

#include <QWidget>

class QLabel;

namespace orvo::ui {
class OrvoIcon;
}

namespace orvo::breach {

class StatusHeader : public QWidget
{
    Q_OBJECT
public:
    explicit StatusHeader(QWidget *parent = nullptr);

    void setState(qint64 totalHits, bool monitoringEmails);
    QString title() const;
    QString subtitle() const;

    static QString titleFor(qint64 totalHits, bool monitoringEmails);
    static QString subtitleFor(qint64 totalHits, bool monitoringEmails);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor accent;
    QWidget *badge;
    ui::OrvoIcon *icon;
    QLabel *titleLabel;
    QLabel *subtitleLabel;
};

} // namespace orvo::breach
