#pragma once
// A one-line plain-text label that cuts its text with an ellipsis when it does not fit.

#include <QLabel>

namespace orvo::dashboard {

class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return full; }
    QSize minimumSizeHint() const override { return {20, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();
    QString full;
};

} // namespace orvo::dashboard
