/*
 * Builds the location picker: a back button and search field above a scroll area whose body is
 * torn down and rebuilt from both country tables whenever the query changes. Rows from the
 * available table close the screen with their Country; coming-soon rows are dimmed, unfocusable
 * and connected to nothing. _close is the single exit: a flag makes finished fire at most once,
 * and a parent navigator is popped only while this screen is its top.
 */
#include "app/vpn/locations_screen.h"

#include "app/platform/platform.h"
#include "app/ui/orvo_background.h"
#include "app/ui/orvo_chips.h"
#include "app/ui/orvo_glass.h"
#include "app/ui/orvo_icon.h"
#include "app/ui/orvo_icon_button.h"
#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_label.h"
#include "app/ui/orvo_navigator.h"
#include "app/ui/orvo_page_parts.h"
#include "app/ui/orvo_pressable.h"
#include "app/ui/orvo_theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>

namespace orvo::vpn {

using namespace Qt::StringLiterals;
using orvo::ui::orvoTheme;

namespace {

// Icon-font glyph drawn as the trailing mark of the selected row.
constexpr QChar kCheckGlyph{0xe5ca};

// The magnifier with a stroke through it: nothing was found.
class SearchOffIcon : public QWidget
{
public:
    // The fixed 56-pixel square is what the stroke's coordinates in paintEvent assume.
    explicit SearchOffIcon(QWidget *parent) : QWidget(parent) { setFixedSize(56, 56); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(orvoTheme().iconFont(48));
        painter.setPen(orvoTheme().muted);
        painter.drawText(rect(), Qt::AlignCenter, QString(orvo::ui::icons::search));
        // Drawn after the glyph so the round-capped stroke lies on top of it, running from corner
        // to corner 10 pixels in.
        painter.setPen(QPen(orvoTheme().muted, 3.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(10, 10), QPointF(46, 46));
    }
};

// Labels ignore the mouse so presses fall through to the pressable row beneath, which must receive
// them to emit clicked.
QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *result = new orvo::ui::OrvoLabel(text, font, color, parent);
    result->setAttribute(Qt::WA_TransparentForMouseEvents);
    return result;
}

// One location in a grouped card: flag, name, subtitle, chips and the trailing mark.
class LocationRow : public orvo::ui::OrvoPressable
{
public:
    // comingSoon is kept in a field because paintEvent reads it on every repaint.
    LocationRow(const Country &country, bool selected, bool comingSoon, QWidget *parent)
        : OrvoPressable(parent), comingSoon(comingSoon)
    {
        const auto &theme = orvoTheme();
        setObjectName(comingSoon ? u"comingSoonRow"_s : u"locationRow"_s);
        setAccessibleName(country.name);
        // The code and selected state are stored as dynamic properties so they can be read back
        // off the row widget.
        setProperty("code", country.code);
        setProperty("selected", selected);
        // Coming-soon rows take no focus and keep the arrow cursor, as nothing is connected to
        // their click.
        setFocusPolicy(comingSoon ? Qt::NoFocus : Qt::TabFocus);
        if (comingSoon) setCursor(Qt::ArrowCursor);

        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 14, 12);
        row->setSpacing(14);
        auto *flag = label(country.flag, theme.emojiFont(24), theme.text, this);
        flag->setObjectName(u"flag"_s);
        row->addWidget(flag, 0, Qt::AlignVCenter);

        auto *column = new QVBoxLayout;
        column->setSpacing(3);
        auto *name = label(country.name, theme.font(15, QFont::DemiBold), theme.text, this);
        name->setObjectName(u"name"_s);
        column->addWidget(name);
        // A subtitle is shown only for connectable rows that have one.
        if (!country.subtitle.isEmpty() && !comingSoon) {
            auto *subtitle = label(country.subtitle, theme.small(), theme.muted, this);
            subtitle->setObjectName(u"subtitle"_s);
            column->addWidget(subtitle);
        }
        if (!country.useCases.isEmpty()) {
            column->addSpacing(3);
            column->addWidget(new orvo::ui::OrvoChips(country.useCases, QColor(0x25, 0x63, 0xEB, 0x24), QColor(0x9D, 0xB8, 0xFF), this));
        }
        row->addLayout(column, 1);

        // A coming-soon row gets the Soon badge instead of a mark, even when its code equals the
        // selected one, and the opacity effect dims the whole row.
        if (comingSoon) {
            auto *soon = label(u"Soon"_s, theme.font(11, QFont::DemiBold), theme.warning, this);
            soon->setObjectName(u"soonBadge"_s);
            soon->setStyleSheet(u"color: %1; background: %2; border-radius: 8px; padding: 3px 9px;"_s.arg(
                theme.warning.name(), QColor(0xFF, 0xB1, 0x55, 0x26).name(QColor::HexArgb)));
            row->addWidget(soon, 0, Qt::AlignVCenter);
            auto *dim = new QGraphicsOpacityEffect(this);
            dim->setOpacity(0.55);
            setGraphicsEffect(dim);
        } else {
            // Selected rows show the check glyph in the primary colour, others a smaller faint
            // chevron.
            auto *mark = new orvo::ui::OrvoIcon(selected ? kCheckGlyph : orvo::ui::icons::chevronRight,
                                                selected ? 22 : 20, selected ? theme.primary : theme.faint, this);
            mark->setObjectName(selected ? u"checkMark"_s : u"chevron"_s);
            mark->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(mark, 0, Qt::AlignVCenter);
        }
    }

    // Both size hints come straight from the row's layout, so the row is exactly as large as its
    // content.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Coming-soon rows paint no hover, press or focus feedback.
        if (comingSoon) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pressed row gets a stronger white wash than a hovered one, alpha 22 against 12.
        if (isHovered() || isDown()) painter.fillRect(rect(), QColor(255, 255, 255, isDown() ? 22 : 12));
        // The focus ring is inset 2 pixels so its 12-pixel rounded corners stay inside the row.
        paintFocusRing(painter, QRectF(rect()).adjusted(2, 2, -2, -2), 12);
    }

private:
    bool comingSoon;
};

} // namespace

// The constructor lays out the page, then builds the body once; selectedCode decides which row is
// marked and does not change afterwards.
LocationsScreen::LocationsScreen(QString selectedCode, QWidget *parent)
    : QWidget(parent), selectedCode(std::move(selectedCode))
{
    const auto &theme = orvoTheme();
    setObjectName(u"LocationsScreen"_s);

    auto *page = new QWidget;
    page->setAttribute(Qt::WA_TranslucentBackground);
    auto *pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(16, 12, 16, 0);
    pageLayout->addStretch(1);
    auto *column = new QWidget(page);
    column->setMaximumWidth(kMaxContentWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    pageLayout->addWidget(column, 100);
    pageLayout->addStretch(1);

    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(12);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    auto *back = new orvo::ui::OrvoIconButton(orvo::ui::icons::arrowBack, u"Back"_s, column);
    back->setObjectName(u"backButton"_s);
    // Back closes with no result, which the finished signal reports as an invalid QVariant.
    connect(back, &QAbstractButton::clicked, this, [this] { _close(std::nullopt); });
    top->addWidget(back);

    auto *searchBox = new QWidget(column);
    searchBox->setObjectName(u"searchBox"_s);
    searchBox->setStyleSheet(u"#searchBox { background: %1; border: 1px solid rgba(255,255,255,0.08); border-radius: 14px; }"_s
                                 .arg(theme.surface.name()));
    auto *searchLayout = new QHBoxLayout(searchBox);
    searchLayout->setContentsMargins(12, 0, 4, 0);
    searchLayout->setSpacing(8);
    auto *magnifier = new orvo::ui::OrvoIcon(orvo::ui::icons::search, 20, theme.muted, searchBox);
    searchLayout->addWidget(magnifier);
    _search = new QLineEdit(searchBox);
    _search->setObjectName(u"searchField"_s);
    _search->setPlaceholderText(u"Search all locations"_s);
    _search->setAccessibleName(u"Search all locations"_s);
    _search->setFont(theme.body());
    _search->setFrame(false);
    _search->setMinimumHeight(46);
    _search->setStyleSheet(u"QLineEdit { background: transparent; color: %1; border: none; }"_s.arg(theme.text.name()));
    // Every edit of the field goes through _setQuery, which rebuilds the list.
    connect(_search, &QLineEdit::textChanged, this, &LocationsScreen::_setQuery);
    searchLayout->addWidget(_search, 1);
    _clear = new orvo::ui::OrvoIconButton(orvo::ui::icons::close, u"Clear search"_s, searchBox);
    _clear->setObjectName(u"clearButton"_s);
    _clear->setFixedSize(38, 38);
    _clear->hide();
    // After clearing, focus goes back to the field so the user can type again at once.
    connect(_clear, &QAbstractButton::clicked, this, [this] {
        _search->clear();
        _setQuery(QString());
        _search->setFocus();
    });
    searchLayout->addWidget(_clear);
    top->addWidget(searchBox, 1);
    columnLayout->addLayout(top);

    auto *scroll = orvo::ui::orvoPageScroll(column);
    scroll->setObjectName(u"locationsScroll"_s);
    // The body is the only widget _rebuild changes; everything above the scroll area is built just
    // once.
    _body = new QWidget;
    _body->setAttribute(Qt::WA_TranslucentBackground);
    _bodyLayout = new QVBoxLayout(_body);
    _bodyLayout->setContentsMargins(0, 4, 10, 24);
    _bodyLayout->setSpacing(0);
    scroll->setWidget(_body);
    columnLayout->addWidget(scroll, 1);

    auto *background = new orvo::ui::OrvoBackground(page, std::nullopt, 260, this);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(background);

    // The first build runs with an empty query, so every location of both tables is listed.
    _rebuild();
}

bool LocationsScreen::_matches(const Country &country, const QString &query)
{
    // An empty query matches everything, so an empty search lists both tables in full.
    if (query.isEmpty()) return true;
    const QString needle = query.toLower();
    // Both sides are lower-cased and tested as substrings. The query "us" matches USE and USW
    // through their codes and Australia through its name.
    if (country.name.toLower().contains(needle) || country.code.toLower().contains(needle)
        || country.subtitle.toLower().contains(needle))
        return true;
    for (const QString &tag : country.useCases)
        if (tag.toLower().contains(needle)) return true;
    return false;
}

void LocationsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Focus once the screen is really on screen, so that typing goes straight to the search.
    QTimer::singleShot(0, _search, [search = _search] { search->setFocus(Qt::OtherFocusReason); });
}

void LocationsScreen::_setQuery(const QString &query)
{
    // An unchanged query returns before rebuilding, so a repeated signal costs nothing.
    if (query == _query) return;
    _query = query;
    // The clear button shows only while there is text to clear.
    _clear->setVisible(!_query.isEmpty());
    _rebuild();
}

void LocationsScreen::_rebuild()
{
    const auto &theme = orvoTheme();
    // Every item is taken out: widgets are scheduled with deleteLater, and spacer items are
    // deleted at once, so the layout is empty before new content goes in.
    while (QLayoutItem *item = _bodyLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) widget->deleteLater();
        delete item;
    }

    QList<Country> available, soon;
    for (const Country &country : availableCountries())
        if (_matches(country, _query)) available << country;
    for (const Country &country : comingSoonCountries())
        if (_matches(country, _query)) soon << country;

    // When neither table matches, the body is just the empty state quoting the query, for example:
    // No location matches “zz”.
    if (available.isEmpty() && soon.isEmpty()) {
        auto *empty = new QWidget(_body);
        empty->setObjectName(u"emptyState"_s);
        auto *layout = new QVBoxLayout(empty);
        layout->setContentsMargins(24, 64, 24, 24);
        layout->setSpacing(14);
        layout->addWidget(new SearchOffIcon(empty), 0, Qt::AlignHCenter);
        auto *text = label(u"No location matches \u201c"_s + _query + u"\u201d."_s, theme.body(), theme.muted, empty);
        text->setObjectName(u"emptyText"_s);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        layout->addWidget(text);
        _bodyLayout->addWidget(empty);
        _bodyLayout->addStretch(1);
        return;
    }

    // Adds one heading and one card of rows to the body; it captures by reference, so it must run
    // within this call.
    const auto section = [&](const QString &title, const QList<Country> &countries, bool comingSoon) {
        auto *heading = label(title.toUpper(), theme.font(11.5, QFont::DemiBold, 1.2), theme.muted, _body);
        heading->setObjectName(comingSoon ? u"comingSoonLabel"_s : u"availableLabel"_s);
        heading->setContentsMargins(6, 14, 0, 8);
        _bodyLayout->addWidget(heading);

        auto *rows = new QWidget;
        rows->setAttribute(Qt::WA_TranslucentBackground);
        auto *rowsLayout = new QVBoxLayout(rows);
        rowsLayout->setContentsMargins(0, 0, 0, 0);
        rowsLayout->setSpacing(0);
        for (int i = 0; i < countries.size(); ++i) {
            // Dividers go only between rows, so a card with one row has none.
            if (i > 0) rowsLayout->addWidget(orvo::ui::orvoDivider(rows));
            // Copied so the click lambda holds its own Country, independent of the filtered lists
            // that end with this call.
            const Country country = countries[i];
            auto *row = new LocationRow(country, country.code == selectedCode, comingSoon, rows);
            if (!comingSoon)
                connect(row, &QAbstractButton::clicked, this, [this, country] {
                    // The haptic click is requested only when a platform is installed.
                    if (orvo::platform::Platform::isInstalled())
                        orvo::platform::Platform::instance().haptic(orvo::platform::HapticKind::selectionClick);
                    _close(country);
                });
            rowsLayout->addWidget(row);
        }
        auto *card = new orvo::ui::OrvoGlass(rows, 0, 18, _body);
        card->setObjectName(comingSoon ? u"comingSoonCard"_s : u"availableCard"_s);
        _bodyLayout->addWidget(card);
    };
    // Each section appears only when it has rows, available first; the closing stretch keeps the
    // cards at the top.
    if (!available.isEmpty()) section(u"Available now"_s, available, false);
    if (!soon.isEmpty()) section(u"Coming soon"_s, soon, true);
    _bodyLayout->addStretch(1);
}

void LocationsScreen::_close(const std::optional<Country> &country)
{
    // A second click or Back after the first close does nothing.
    if (_closed) return;
    _closed = true;
    // Country travels as a QVariant through the metatype declared in the header.
    const QVariant result = country ? QVariant::fromValue(*country) : QVariant();
    emit finished(result);
    // The pop happens only when the direct parent is a navigator with this screen on top;
    // otherwise finished alone reports the result.
    if (auto *navigator = qobject_cast<orvo::ui::OrvoNavigator *>(parentWidget()); navigator && navigator->top() == this)
        navigator->pop(result);
}

} // namespace orvo::vpn
