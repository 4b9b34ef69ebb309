#include "app/update/orvo_update_gate.h"

#include "app/update/update_service.h"
#include "app/ui/orvo_background.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_label.h"
#include "app/ui/orvo_theme.h"
#include "app/ui/orvo_tinted_icon.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvo::update {

using namespace Qt::StringLiterals;
using orvo::ui::orvoTheme;

OrvoUpdateGate::OrvoUpdateGate(UpdateStatus status, QWidget *parent) : QWidget(parent)
{
    const auto &theme = orvoTheme();
    setObjectName(u"OrvoUpdateGate"_s);

    auto *column = new QWidget;
    column->setMaximumWidth(kMaxWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto *square = new orvo::ui::OrvoTintedIcon(orvo::ui::icons::systemUpdate, 72, 36, 20, column);
    square->setObjectName(u"gateIcon"_s);
    layout->addWidget(square, 0, Qt::AlignHCenter);

    auto *title = new orvo::ui::OrvoLabel(u"Update required"_s, theme.title(), theme.text, column, Qt::AlignCenter);
    title->setObjectName(u"gateTitle"_s);
    layout->addWidget(title);

    auto *text = new orvo::ui::OrvoLabel(message(status), theme.body(), theme.muted, column, Qt::AlignCenter);
    text->setObjectName(u"gateMessage"_s);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addSpacing(8);

    auto *download = new orvo::ui::OrvoButton(u"Download update"_s, orvo::ui::OrvoButton::Style::filled, column);
    download->setObjectName(u"downloadButton"_s);
    download->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(download, &QAbstractButton::clicked, this, [url = status.url] { UpdateService::_openDownload(url); });
    layout->addWidget(download);
    controls = layout;

    auto *centre = new QWidget;
    auto *centreLayout = new QHBoxLayout(centre);
    centreLayout->addStretch(1);
    centreLayout->addWidget(column, 100, Qt::AlignVCenter);
    centreLayout->addStretch(1);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new orvo::ui::OrvoBackground(centre, std::nullopt, 260, this));
}

void OrvoUpdateGate::addControl(QWidget *control)
{
    controls->addWidget(control);
}

QString OrvoUpdateGate::message(const UpdateStatus &status)
{
    if (status.notes && !status.notes->trimmed().isEmpty()) return *status.notes;
    return u"A newer version of Orvo is needed to keep your connection secure. Download the update to continue."_s;
}

} // namespace orvo::update
