#include "app/update/orvo_update_banner.h"

#include "app/update/update_service.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_icon.h"
#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_theme.h"
#include "app/ui/orvo_tooltip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace orvo::update {

using namespace Qt::StringLiterals;
using orvo::ui::orvoTheme;

namespace {

// The arrow in its small tinted square.
QWidget *tintedIcon(QChar glyph, int box, int px, QWidget *parent)
{
    auto *square = new QWidget(parent);
    square->setFixedSize(box, box);
    square->setObjectName(u"tintedIcon"_s);
    square->setStyleSheet(u"#tintedIcon { background: %1; border-radius: %2px; }"_s.arg(
        QColor(0x25, 0x63, 0xEB, 0x33).name(QColor::HexArgb)).arg(box / 4));
    auto *layout = new QHBoxLayout(square);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new orvo::ui::OrvoIcon(glyph, px, orvoTheme().secondary, square), 0, Qt::AlignCenter);
    return square;
}

} // namespace

OrvoUpdateBanner::OrvoUpdateBanner(UpdateStatus status, std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent), status(std::move(status))
{
    const auto &theme = orvoTheme();
    setObjectName(u"OrvoUpdateBanner"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 10, 11);
    row->setSpacing(12);
    row->addWidget(tintedIcon(orvo::ui::icons::arrowUpward, 28, 18, this));

    auto *text = new QLabel(message(this->status), this);
    text->setObjectName(u"bannerText"_s);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(theme.font(13.5, QFont::Medium));
    text->setStyleSheet(u"color: %1; background: transparent;"_s.arg(theme.text.name()));
    row->addWidget(text, 1);

    auto *update = new orvo::ui::OrvoButton(u"Update"_s, orvo::ui::OrvoButton::Style::filled, this);
    update->setObjectName(u"_BannerButton"_s);
    update->setTextPx(13);
    connect(update, &QAbstractButton::clicked, this, [url = this->status.url] { UpdateService::_openDownload(url); });
    row->addWidget(update);

    auto *close = new orvo::ui::OrvoButton(QString(), orvo::ui::OrvoButton::Style::text, this);
    close->setObjectName(u"dismissButton"_s);
    close->setIconGlyph(orvo::ui::icons::close);
    close->setAccent(theme.muted);
    close->setAccessibleName(u"Dismiss"_s);
    orvo::ui::OrvoTooltip::attach(close, u"Dismiss"_s);
    connect(close, &QAbstractButton::clicked, this, [onDismiss = std::move(onDismiss)] {
        if (onDismiss) onDismiss();
    });
    row->addWidget(close);
}

QString OrvoUpdateBanner::message(const UpdateStatus &status)
{
    QString text = u"A new version of Orvo is available"_s;
    if (status.latestName) text += u" (v"_s + *status.latestName + u")"_s;
    return text + u". Update for the latest fixes and protection."_s;
}

void OrvoUpdateBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x12, 0x14, 0x1C));
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor(255, 255, 255, 20));
}

} // namespace orvo::update
