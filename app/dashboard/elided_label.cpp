/*
 * Keeps the full text apart from what is shown and elides it again after every text change and
 * resize. The ignored horizontal size policy lets layouts shrink it below the text's width.
 */
#include "app/dashboard/elided_label.h"

namespace orvo::dashboard {

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString &text)
{
    if (text == full && !QLabel::text().isEmpty()) return;
    full = text;
    setAccessibleName(text);
    setToolTip(QString());
    elide();
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    setText(fontMetrics().elidedText(full, Qt::ElideRight, qMax(0, contentsRect().width())));
}

} // namespace orvo::dashboard
