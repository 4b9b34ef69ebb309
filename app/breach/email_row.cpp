/*
 * One row per monitored address. It shows an envelope icon coloured by status, then the address in
 * an eliding label above a status line, and a green dot for any status but "leaked". Two local
 * helpers do the drawing work. ElidedLabel keeps the full text and recomputes the shortened copy
 * on every resize. GreenDot paints a filled circle in the theme's good colour.
 */
#include "app/breach/email_row.h"

#include "app/ui/orvo_icon.h"
#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orvo::breach {

using namespace Qt::StringLiterals;
using ui::orvoTheme;

namespace {

// A one-line label that ends in an ellipsis when its text does not fit.
class ElidedLabel : public QLabel
{
public:
    ElidedLabel(QString text, QWidget *parent) : QLabel(parent), full(std::move(text))
    {
        setTextFormat(Qt::PlainText);
        setToolTip(full);
        setAccessibleName(full);
        setMinimumWidth(40);
        // An ignored horizontal policy lets the layout shrink the label below its text width, down
        // to 40 pixels; elision then fits the text into whatever width it gets.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QLabel::setText(full);
    }
    QString fullText() const { return full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // For example, an address too long for the contents width is cut and ends in an ellipsis,
        // while the tooltip and accessible name still carry it whole.
        QLabel::setText(fontMetrics().elidedText(full, Qt::ElideRight, contentsRect().width()));
    }

private:
    QString full;
};

class GreenDot : public QWidget
{
public:
    explicit GreenDot(QWidget *parent) : QWidget(parent) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(orvoTheme().good);
        painter.drawEllipse(rect());
    }
};

} // namespace

QString EmailRow::statusText(const QString &status)
{
    // The comparisons are exact and case-sensitive: "Leaked" falls through to "Watching".
    if (status == u"leaked"_s) return u"Found in a breach"_s;
    if (status == u"clean"_s) return u"No breaches found"_s;
    return u"Watching"_s;
}

EmailRow::EmailRow(const backend::DwmAsset &asset, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"emailRow"_s);
    setProperty("status", asset.status);
    const auto &theme = orvoTheme();
    // Only "leaked" turns the row red; "clean", "unknown" and any other status share the muted
    // look and the green dot.
    const bool leaked = asset.status == u"leaked"_s;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    auto *icon = new ui::OrvoIcon(leaked ? ui::icons::markEmailUnread : ui::icons::mailOutline, 22,
                                  leaked ? theme.danger : theme.muted, this);
    icon->setObjectName(u"envelope"_s);
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *address = new ElidedLabel(asset.value, this);
    address->setObjectName(u"emailAddress"_s);
    address->setFont(theme.font(15, QFont::Medium));
    address->setStyleSheet(u"color: %1;"_s.arg(theme.text.name()));
    texts->addWidget(address);
    auto *status = new QLabel(statusText(asset.status), this);
    status->setObjectName(u"emailStatus"_s);
    status->setFont(theme.small());
    status->setStyleSheet(u"color: %1;"_s.arg((leaked ? theme.danger : theme.muted).name()));
    texts->addWidget(status);
    row->addLayout(texts, 1);
    if (!leaked) {
        auto *dot = new GreenDot(this);
        dot->setObjectName(u"watchDot"_s);
        row->addWidget(dot, 0, Qt::AlignVCenter);
    }
}

} // namespace orvo::breach
