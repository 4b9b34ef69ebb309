/*
 * Builds a centred, scrollable column holding the status header, the password checker card, the
 * e-mail card and a breach section, all sized to at most kMaxContentWidth. The shown state lives
 * in `_summary`, `_loading`, `_loadError`, `_loadInFlight` and the add flags. `_load` and
 * `_addEmail` change that state after their awaits. `_render` then rebuilds the header, the e-mail
 * card and the breach cards from it and emits stateChanged. Each coroutine holds a QPointer and
 * checks it after every await, because the screen can be destroyed while a request or the sheet is
 * pending.
 */
#include "app/breach/security_screen.h"

#include "app/backend/brain.h"
#include "app/breach/add_email_row.h"
#include "app/breach/add_email_sheet.h"
#include "app/breach/breach_card.h"
#include "app/breach/email_row.h"
#include "app/breach/page_title_bar.h"
#include "app/breach/password_checker_tile.h"
#include "app/breach/status_header.h"
#include "app/ui/orvo_background.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_glass.h"
#include "app/ui/orvo_icon.h"
#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_navigator.h"
#include "app/ui/orvo_notice.h"
#include "app/ui/orvo_page_parts.h"
#include "app/ui/orvo_spinner.h"
#include "app/ui/orvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvo::breach {

using namespace Qt::StringLiterals;
using backend::Brain;
using backend::DwmAsset;
using backend::DwmSummary;
using ui::orvoTheme;

namespace {
const QString kTitle = u"Dark Web Monitor"_s;
const QString kCheckSection = u"Check a password"_s;
const QString kEmailSection = u"Monitor your email"_s;
const QString kBreachSection = u"Breaches found"_s;
const QString kLoadFailed = u"Couldn't load your monitoring."_s;
const QString kRetry = u"Retry"_s;
const QString kNowMonitoring = u"Now monitoring "_s;
const QString kAddFailed = u"Couldn't add that email. Try again."_s;

// Upper-cases the caption; the 14 px top margin sets each section apart from the card above it.
QLabel *sectionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text.toUpper(), parent);
    label->setFont(orvoTheme().font(11.5, QFont::DemiBold, 1.2));
    label->setStyleSheet(u"color: %1;"_s.arg(orvoTheme().muted.name()));
    label->setContentsMargins(6, 14, 0, 2);
    return label;
}

QWidget *transparentBox(QWidget *parent = nullptr)
{
    auto *box = new QWidget(parent);
    box->setAttribute(Qt::WA_TranslucentBackground);
    return box;
}
} // namespace

// The title bar sits between two equal stretches with weight 100, so it takes nearly the full
// width up to kMaxContentWidth + 32. The 32 matches the 16 px left and right margins of the
// scrolled content, so the bar lines up with the column plus those margins.
SecurityScreen::SecurityScreen(bool embedded, std::function<void()> onAssetsChanged, QWidget *parent)
    : QWidget(parent), _embedded(embedded), _onAssetsChanged(std::move(onAssetsChanged))
{
    setObjectName(u"SecurityScreen"_s);
    auto *page = transparentBox();
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    auto *titleBar = new PageTitleBar(kTitle, !embedded, page);
    // Pops the navigator that holds this screen; nothing happens if there is none. The bar is told
    // to offer back only when not embedded.
    connect(titleBar, &PageTitleBar::backRequested, this, [this] {
        if (auto *navigator = ui::OrvoNavigator::of(this)) navigator->pop();
    });
    auto *titleRow = new QHBoxLayout;
    titleRow->addStretch(1);
    titleRow->addWidget(titleBar, 100);
    titleRow->addStretch(1);
    titleBar->setMaximumWidth(kMaxContentWidth + 32);
    pageLayout->addLayout(titleRow);

    auto *scroll = ui::orvoPageScroll(page);
    scroll->setObjectName(u"securityScroll"_s);
    auto *scrolled = transparentBox();
    auto *centre = new QHBoxLayout(scrolled);
    centre->setContentsMargins(16, 4, 16, 32);
    centre->addStretch(1);
    auto *column = transparentBox(scrolled);
    column->setMaximumWidth(kMaxContentWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centre->addWidget(column, 100);
    centre->addStretch(1);
    scroll->setWidget(scrolled);
    pageLayout->addWidget(scroll, 1);

    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(10);
    _header = new StatusHeader(column);
    columnLayout->addWidget(_header);

    columnLayout->addWidget(sectionLabel(kCheckSection, column));
    // The tile is made without a parent and handed to the glass card that wraps it.
    _tile = new _PasswordCheckerTile;
    auto *tileCard = new ui::OrvoGlass(_tile, 16, 20, column);
    tileCard->setObjectName(u"passwordCard"_s);
    columnLayout->addWidget(tileCard);

    columnLayout->addWidget(sectionLabel(kEmailSection, column));
    // Starts empty; `_renderEmailCard` gives it new content through setChild on every render.
    _emailCard = new ui::OrvoGlass(nullptr, 0, 20, column);
    _emailCard->setObjectName(u"emailCard"_s);
    columnLayout->addWidget(_emailCard);

    // A box of its own, so the section title and all breach cards can be hidden together when
    // there are no hits.
    _breachSection = transparentBox(column);
    _breachSection->setObjectName(u"breachSection"_s);
    _breachLayout = new QVBoxLayout(_breachSection);
    _breachLayout->setContentsMargins(0, 0, 0, 0);
    _breachLayout->setSpacing(10);
    columnLayout->addWidget(_breachSection);
    columnLayout->addStretch(1);

    auto *background = new ui::OrvoBackground(page, orvoTheme().secondary, 260, this);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(background);

    // Rendering before the first load shows the spinner, since `_loading` starts true.
    _render();
    // The screen loads once, when it is made; a hidden tab keeps what it has.
    _load();
}

QList<DwmAsset> SecurityScreen::emails() const
{
    QList<DwmAsset> result;
    // Before any summary has arrived, the list is empty.
    if (!_summary) return result;
    for (const DwmAsset &asset : _summary->assets)
        if (asset.kind == u"email"_s) result << asset;
    return result;
}

QCoro::Task<> SecurityScreen::_load()
{
    // Every call takes a new ticket. Example: a Retry during load 1 takes ticket 2; when load 1's
    // answer arrives, 1 != 2, so it is dropped and `_loadInFlight` stays true until load 2 ends.
    const quint64 ticket = ++_loadTicket;
    _loadInFlight = true;
    if (_retry) _retry->setBusy(true);
    // The screen may be destroyed while the request is pending; the guard turns null then.
    QPointer guard(this);
    std::optional<DwmSummary> answer;
    QString failure;
    try {
        answer = co_await Brain::instance().listBreaches();
    } catch (const std::exception &error) {
        // Any std::exception becomes a message; the summary is not touched here.
        failure = backend::describe(error);
    }
    // A newer load decides what is shown.
    if (!guard || ticket != _loadTicket) co_return;
    _loadInFlight = false;
    // Cleared after the first answer of either kind, so the spinner never returns. Later loads
    // keep showing the current content until they finish.
    _loading = false;
    if (answer) {
        _summary = std::move(answer);
        _loadError.reset();
    } else {
        // The old summary is kept, so the header and breach cards still show it. The e-mail card
        // shows the error row instead, because `_loadError` is checked before the list.
        _loadError = failure;
    }
    _render();
}

QCoro::Task<> SecurityScreen::_addEmail()
{
    // Ignores taps while a sheet is open or an address is being sent, so only one flow runs at a
    // time.
    if (_addFlow || _adding) co_return;
    _addFlow = true;
    QPointer guard(this);
    auto *sheet = new AddEmailSheet(this);
    const QVariant answer = co_await sheet->openForResult();
    if (!guard) co_return;
    const QString email = answer.toString();
    // An empty answer, which includes a QVariant holding no string, ends the flow with nothing
    // sent.
    if (email.isEmpty()) {
        _addFlow = false;
        co_return;
    }

    _setAdding(true);
    bool added = false;
    try {
        co_await Brain::instance().addBreachEmail(email);
        added = true;
    } catch (const std::exception &) {
    }
    if (!guard) co_return;
    if (added) {
        // The reload shows its own failure in the e-mail card; the address was still added.
        co_await _load();
        if (!guard) co_return;
        if (_onAssetsChanged) _onAssetsChanged();
        // Checked again because the callback runs code outside this screen.
        if (!guard) co_return;
        ui::OrvoNotice::show(this, kNowMonitoring + email);
    } else {
        ui::OrvoNotice::show(this, kAddFailed, ui::OrvoNotice::Kind::failure);
    }
    // Both outcomes end here; the add row stays busy through the reload and the callback.
    _setAdding(false);
    _addFlow = false;
}

void SecurityScreen::_setAdding(bool adding)
{
    _adding = adding;
    // The row is absent while the card shows the spinner or the load error.
    if (_addRow) _addRow->setAdding(adding);
    emit stateChanged();
}

void SecurityScreen::_render()
{
    const QList<DwmAsset> addresses = emails();
    // Shows 0 hits until a summary exists; monitoring counts as on when at least one e-mail asset
    // is present.
    _header->setState(_summary ? _summary->totalHits : 0, !addresses.isEmpty());
    _renderEmailCard();
    _renderBreaches();
    emit stateChanged();
}

void SecurityScreen::_renderEmailCard()
{
    const auto &theme = orvoTheme();
    auto *content = transparentBox();
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The previous row and button belong to the content being replaced; each is set again only by
    // the branch that creates it.
    _addRow = nullptr;
    _retry = nullptr;

    // The order decides precedence: the spinner first, then the error row, and only then the
    // address list.
    if (_loading) {
        auto *spinner = new ui::OrvoSpinner(22, content);
        spinner->setObjectName(u"emailCardSpinner"_s);
        layout->addSpacing(28);
        layout->addWidget(spinner, 0, Qt::AlignHCenter);
        layout->addSpacing(28);
    } else if (_loadError) {
        auto *box = transparentBox(content);
        box->setObjectName(u"loadErrorRow"_s);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(16, 12, 10, 12);
        row->setSpacing(12);
        row->addWidget(new ui::OrvoIcon(ui::icons::errorOutline, 22, theme.danger, box));
        auto *text = new QLabel(kLoadFailed, box);
        text->setObjectName(u"loadErrorText"_s);
        text->setFont(theme.font(14.5, QFont::Medium));
        text->setWordWrap(true);
        text->setStyleSheet(u"color: %1;"_s.arg(theme.text.name()));
        row->addWidget(text, 1);
        _retry = new ui::OrvoButton(kRetry, ui::OrvoButton::Style::text, box);
        _retry->setObjectName(u"retryButton"_s);
        // Mirrors a load already under way, for example a Retry pressed before this render.
        _retry->setBusy(_loadInFlight);
        connect(_retry, &QAbstractButton::clicked, this, [this] {
            // A second guard besides the busy look: a tap during a load starts no new one.
            if (!_loadInFlight) _load();
        });
        row->addWidget(_retry);
        layout->addWidget(box);
    } else {
        const QList<DwmAsset> addresses = emails();
        for (const DwmAsset &asset : addresses) {
            // Each address is followed by a divider, so the last one is divided from the add row
            // too.
            layout->addWidget(new EmailRow(asset, content));
            layout->addWidget(ui::orvoDivider(content));
        }
        _addRow = new AddEmailRow(addresses.isEmpty(), content);
        // Keeps the busy look across re-renders. The reload inside `_addEmail` re-renders while
        // `_adding` is still true.
        _addRow->setAdding(_adding);
        // The coroutine's task is not awaited; `_addEmail` itself rejects repeated taps.
        connect(_addRow, &QAbstractButton::clicked, this, [this] { _addEmail(); });
        layout->addWidget(_addRow);
    }
    _emailCard->setChild(content);
}

void SecurityScreen::_renderBreaches()
{
    // Empties the layout from the front. Widgets are released with deleteLater, and the layout
    // items are deleted at once.
    while (QLayoutItem *item = _breachLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) widget->deleteLater();
        delete item;
    }
    // Hidden when no summary has arrived or it lists no hits.
    const bool any = _summary && !_summary->hits.isEmpty();
    _breachSection->setVisible(any);
    if (!any) return;
    _breachLayout->addWidget(sectionLabel(kBreachSection, _breachSection));
    for (const backend::DwmHit &hit : _summary->hits) _breachLayout->addWidget(new BreachCard(hit, _breachSection));
}

} // namespace orvo::breach
