/*
 * A one-row banner for an available update: a tinted arrow icon, a wrapped message, an Update
 * button that opens the download link through UpdateService, and a dismiss button that calls the
 * caller's callback. The status is kept by value. The click handlers copy the URL or take
 * ownership of the callback, so they do not depend on the constructor arguments staying alive.
 * paintEvent fills a dark ground and draws a faint one-pixel line along the bottom edge.
 */
#include "app/update/orvo_update_banner.h"

#include "app/update/update_service.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_label.h"
#include "app/ui/orvo_theme.h"
#include "app/ui/orvo_tinted_icon.h"
#include "app/ui/orvo_tooltip.h"

#include <QHBoxLayout>
#include <QPainter>

namespace orvo::update {

using namespace Qt::StringLiterals;
using orvo::ui::orvoTheme;

OrvoUpdateBanner::OrvoUpdateBanner(UpdateStatus status, std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent), status(std::move(status))
{
    const auto &theme = orvoTheme();
    setObjectName(u"OrvoUpdateBanner"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 10, 11);
    row->setSpacing(12);
    row->addWidget(new orvo::ui::OrvoTintedIcon(orvo::ui::icons::arrowUpward, 28, 18, 7, this));

    // The moved-in member this->status is read here, because the parameter was moved from.
    auto *text = new orvo::ui::OrvoLabel(message(this->status), theme.font(13.5, QFont::Medium), theme.text, this);
    text->setObjectName(u"bannerText"_s);
    text->setWordWrap(true);
    // A stretch of 1 lets the text take the spare width, pushing the buttons to the right.
    row->addWidget(text, 1);

    auto *update = new orvo::ui::OrvoButton(u"Update"_s, orvo::ui::OrvoButton::Style::filled, this);
    update->setObjectName(u"_BannerButton"_s);
    update->setTextPx(13);
    // The URL is captured by value when the banner is built.
    connect(update, &QAbstractButton::clicked, this, [url = this->status.url] { UpdateService::_openDownload(url); });
    row->addWidget(update);

    auto *close = new orvo::ui::OrvoButton(QString(), orvo::ui::OrvoButton::Style::text, this);
    close->setObjectName(u"dismissButton"_s);
    close->setIconGlyph(orvo::ui::icons::close);
    close->setAccent(theme.muted);
    close->setAccessibleName(u"Dismiss"_s);
    orvo::ui::OrvoTooltip::attach(close, u"Dismiss"_s);
    connect(close, &QAbstractButton::clicked, this, [onDismiss = std::move(onDismiss)] {
        // An empty std::function is skipped, so passing no callback is allowed.
        if (onDismiss) onDismiss();
    });
    row->addWidget(close);
}

QString OrvoUpdateBanner::message(const UpdateStatus &status)
{
    QString text = u"A new version of Orvo is available"_s;
    // latestName is optional. A name N adds " (vN)" before the closing sentence, and without one
    // the version is left out.
    if (status.latestName) text += u" (v"_s + *status.latestName + u")"_s;
    return text + u". Update for the latest fixes and protection."_s;
}

void OrvoUpdateBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x12, 0x14, 0x1C));
    // The last pixel row gets a translucent white line with alpha 20.
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor(255, 255, 255, 20));
}

} // namespace orvo::update
