/*
 * Builds the blocking update screen: a centred column holding an icon tile, a title, the release
 * notes or a fixed message and a download button, all set on the shared background. The button
 * passes the status's url to UpdateService::_openDownload, which decides whether the browser may
 * open it. addControl appends more widgets to the same column below the button, so it depends on
 * the constructor having stored that layout first.
 */
#include "app/update/orvo_update_gate.h"

#include "app/update/update_service.h"
#include "app/ui/orvo_background.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_icon.h"
#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvo::update {

using namespace Qt::StringLiterals;
using orvo::ui::orvoTheme;

OrvoUpdateGate::OrvoUpdateGate(UpdateStatus status, QWidget *parent) : QWidget(parent)
{
    const auto &theme = orvoTheme();
    setObjectName(u"OrvoUpdateGate"_s);

    // The column has no parent until centreLayout adopts it; its maximum width caps the content
    // while the stretches beside it keep it centred.
    auto *column = new QWidget;
    column->setMaximumWidth(kMaxWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto *square = new QWidget(column);
    square->setObjectName(u"gateIcon"_s);
    square->setFixedSize(72, 72);
    square->setStyleSheet(u"#gateIcon { background: %1; border-radius: 20px; }"_s.arg(
        QColor(0x25, 0x63, 0xEB, 0x33).name(QColor::HexArgb)));
    auto *squareLayout = new QHBoxLayout(square);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    squareLayout->addWidget(new orvo::ui::OrvoIcon(orvo::ui::icons::systemUpdate, 36, theme.secondary, square), 0,
                            Qt::AlignCenter);
    layout->addWidget(square, 0, Qt::AlignHCenter);

    auto *title = new QLabel(u"Update required"_s, column);
    title->setObjectName(u"gateTitle"_s);
    title->setFont(theme.title());
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(u"color: %1;"_s.arg(theme.text.name()));
    layout->addWidget(title);

    auto *text = new QLabel(message(status), column);
    text->setObjectName(u"gateMessage"_s);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setFont(theme.body());
    text->setStyleSheet(u"color: %1;"_s.arg(theme.muted.name()));
    layout->addWidget(text);
    layout->addSpacing(8);

    auto *download = new orvo::ui::OrvoButton(u"Download update"_s, orvo::ui::OrvoButton::Style::filled, column);
    download->setObjectName(u"downloadButton"_s);
    download->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The url is copied into the lambda, so a click does not depend on the constructor's status
    // argument still existing.
    connect(download, &QAbstractButton::clicked, this, [url = status.url] { UpdateService::_openDownload(url); });
    layout->addWidget(download);
    // Kept so that addControl can place further widgets after the download button, in the same
    // column.
    controls = layout;

    auto *centre = new QWidget;
    auto *centreLayout = new QHBoxLayout(centre);
    centreLayout->addStretch(1);
    // With stretch 100 against 1 on each side, the column takes nearly all spare width until
    // kMaxWidth stops it; the two side stretches then split the rest equally.
    centreLayout->addWidget(column, 100, Qt::AlignVCenter);
    centreLayout->addStretch(1);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // centre is handed to OrvoBackground, which fills the gate edge to edge with no margins.
    root->addWidget(new orvo::ui::OrvoBackground(centre, std::nullopt, 260, this));
}

void OrvoUpdateGate::addControl(QWidget *control)
{
    // QLayout::addWidget reparents the control to the column, which is how the gate comes to own
    // it; controls appear below the button in call order.
    controls->addWidget(control);
}

QString OrvoUpdateGate::message(const UpdateStatus &status)
{
    // Notes that are missing, empty or only whitespace fall back to the fixed text; otherwise they
    // are shown untrimmed, and the label is plain text so any markup shows literally.
    if (status.notes && !status.notes->trimmed().isEmpty()) return *status.notes;
    return u"A newer version of Orvo is needed to keep your connection secure. Download the update to continue."_s;
}

} // namespace orvo::update
