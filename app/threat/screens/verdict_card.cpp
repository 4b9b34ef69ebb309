/*
 * Builds the result card: a round badge, a title tinted by the tone, an optional grey text and a
 * list of dotted lines, each of which may add a middle-shortened path and a text-style action
 * button. The static toneOf, colorOf and glyphOf map a scan verdict to a tone and a tone to its
 * colour and icon. The badge, the title, the dots and the card's border all read colorOf, so one
 * tone drives every colour on the card. setContent fills the card and replaces all earlier lines
 * each time it runs. title, text and bulletTexts read back what it last set.
 */
#include "app/threat/screens/verdict_card.h"

#include "app/threat/screens/threat_glyphs.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace orvo::threat {

using namespace Qt::StringLiterals;
using orvo::ui::orvoTheme;

namespace {

// Plain text keeps titles, verdict texts and file paths from being read as rich-text markup. The
// colour goes into the style sheet in #AARRGGBB form, so a colour's alpha survives.
QLabel *plainLabel(const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    label->setStyleSheet(u"color: %1; background: transparent;"_s.arg(color.name(QColor::HexArgb)));
    return label;
}

// A file path on one line, shortened in the middle so both the folder and the name stay readable.
class PathLine : public QWidget
{
public:
    PathLine(const QString &path, QWidget *parent) : QWidget(parent), path(path)
    {
        setObjectName(u"findingPath"_s);
        // The tooltip and accessible name carry the full path, because the painted text may be cut
        // in the middle.
        setToolTip(path);
        setAccessibleName(path);
        // Ignored horizontally, so a long path never widens the card: the layout hands it whatever
        // width is left and shown() shortens the text to fit. The height is one line of the small
        // font plus 2 px.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(QFontMetrics(orvoTheme().small()).height() + 2);
    }

    // This runs at every paint against the current width, so a resize shortens the path again. A
    // path wider than the widget keeps its start and end with an ellipsis between them.
    QString shown() const { return QFontMetrics(orvoTheme().small()).elidedText(path, Qt::ElideMiddle, width()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(orvoTheme().small());
        painter.setPen(orvoTheme().muted);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown());
    }

private:
    QString path;
};

} // namespace

// A 44 px circle filled with the tone colour at 0.16 alpha, with the tone's glyph drawn over it in
// the full colour. It stays unknown until setContent calls setTone.
class VerdictBadge : public QWidget
{
public:
    explicit VerdictBadge(QWidget *parent) : QWidget(parent) { setFixedSize(44, 44); }
    void setTone(VerdictCard::Tone value)
    {
        tone = value;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ground = VerdictCard::colorOf(tone);
        ground.setAlphaF(0.16f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ground);
        painter.drawEllipse(rect());
        painter.setFont(orvoTheme().iconFont(24));
        painter.setPen(VerdictCard::colorOf(tone));
        painter.drawText(rect(), Qt::AlignCenter, QString(VerdictCard::glyphOf(tone)));
    }

private:
    VerdictCard::Tone tone = VerdictCard::Tone::unknown;
};

// The badge sits top-aligned beside a column that takes all remaining width (stretch 1). The
// column holds the title, the text and then the bullets container, whose layout setContent empties
// and refills.
VerdictCard::VerdictCard(QWidget *parent) : QWidget(parent)
{
    const auto &theme = orvoTheme();
    setObjectName(u"verdictCard"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(14);
    _badge = new VerdictBadge(this);
    row->addWidget(_badge, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    _title = plainLabel(theme.font(17, QFont::Bold, -0.2), theme.text, this);
    _title->setObjectName(u"verdictTitle"_s);
    column->addWidget(_title);
    _text = plainLabel(theme.font(14), theme.muted, this);
    _text->setObjectName(u"verdictText"_s);
    column->addWidget(_text);
    _bullets = new QWidget(this);
    _bulletsLayout = new QVBoxLayout(_bullets);
    _bulletsLayout->setContentsMargins(0, 6, 0, 0);
    _bulletsLayout->setSpacing(10);
    column->addWidget(_bullets);
    row->addLayout(column, 1);
}

// Unknown, and any value not listed, falls through to Tone::unknown. This function never returns
// Tone::warning.
VerdictCard::Tone VerdictCard::toneOf(ScanVerdict verdict)
{
    switch (verdict) {
    case ScanVerdict::clean: return Tone::clean;
    case ScanVerdict::suspicious: return Tone::suspicious;
    case ScanVerdict::malicious: return Tone::malicious;
    case ScanVerdict::unknown: break;
    }
    return Tone::unknown;
}

// Suspicious and warning share the amber. Unknown and any other value get grey.
QColor VerdictCard::colorOf(Tone tone)
{
    switch (tone) {
    case Tone::clean: return QColor(0x21, 0xC9, 0x82);
    case Tone::suspicious:
    case Tone::warning: return QColor(0xFF, 0xB1, 0x55);
    case Tone::malicious: return QColor(0xFF, 0x5A, 0x5F);
    case Tone::unknown: break;
    }
    return QColor(0xA0, 0xA4, 0xAD);
}

// Warning shares its amber with suspicious but has its own glyph, so the two differ by icon.
QChar VerdictCard::glyphOf(Tone tone)
{
    switch (tone) {
    case Tone::clean: return glyphs::shieldTick;
    case Tone::suspicious: return glyphs::shieldQuestion;
    case Tone::malicious: return glyphs::shieldCrossed;
    case Tone::warning: return glyphs::warning;
    case Tone::unknown: break;
    }
    return glyphs::question;
}

void VerdictCard::setContent(Tone tone, const QString &title, const QString &text, const QList<Bullet> &bullets)
{
    const auto &theme = orvoTheme();
    _tone = tone;
    _badge->setTone(tone);
    _title->setText(title);
    _title->setStyleSheet(u"color: %1; background: transparent;"_s.arg(colorOf(tone).name()));
    _text->setText(text);
    // An empty text is hidden, so the column's spacing leaves no gap under the title.
    _text->setVisible(!text.isEmpty());

    // Every earlier line is taken out of the layout. Its widget goes through deleteLater, so an
    // action that calls setContent from its own click does not destroy the button while the
    // button's signal is still running.
    while (QLayoutItem *item = _bulletsLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) widget->deleteLater();
        delete item;
    }
    _bulletTexts.clear();
    for (const Bullet &bullet : bullets) {
        _bulletTexts << bullet.text;
        auto *line = new QWidget(_bullets);
        line->setObjectName(u"bullet"_s);
        auto *lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        lineLayout->setSpacing(10);
        auto *dot = new QWidget(line);
        // A 6 px square with a 3 px radius draws as a dot. The 7 px top margin lines it up with
        // the first text line, and the stretch keeps it there when the text wraps.
        dot->setFixedSize(6, 6);
        dot->setStyleSheet(u"background: %1; border-radius: 3px;"_s.arg(colorOf(tone).name()));
        auto *dotColumn = new QVBoxLayout;
        dotColumn->setContentsMargins(0, 7, 0, 0);
        dotColumn->addWidget(dot);
        dotColumn->addStretch(1);
        lineLayout->addLayout(dotColumn);
        auto *content = new QVBoxLayout;
        content->setSpacing(3);
        auto *label = plainLabel(theme.font(14), theme.text, line);
        label->setObjectName(u"bulletText"_s);
        label->setText(bullet.text);
        content->addWidget(label);
        // The detail row is built only when there is a path or an action. The path takes the spare
        // width (stretch 1), and the action keeps its natural size after it.
        if (!bullet.path.isEmpty() || bullet.action) {
            auto *detail = new QHBoxLayout;
            detail->setSpacing(8);
            if (!bullet.path.isEmpty()) detail->addWidget(new PathLine(bullet.path, line), 1);
            if (bullet.action) {
                auto *action = new orvo::ui::OrvoButton(bullet.actionLabel, orvo::ui::OrvoButton::Style::text, line);
                action->setObjectName(u"bulletAction"_s);
                action->setTextPx(13);
                // The card is the connection's context, so the connection ends when the card is
                // destroyed.
                connect(action, &QAbstractButton::clicked, this, bullet.action);
                detail->addWidget(action, 0);
            }
            content->addLayout(detail);
        }
        lineLayout->addLayout(content, 1);
        _bulletsLayout->addWidget(line);
    }
    // With no bullets the container is hidden, so its 6 px top margin adds no space.
    _bullets->setVisible(!bullets.isEmpty());
    update();
}

QString VerdictCard::title() const
{
    return _title->text();
}

QString VerdictCard::text() const
{
    return _text->text();
}

QStringList VerdictCard::bulletTexts() const
{
    return _bulletTexts;
}

void VerdictCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border is the tone colour at 0.4 alpha over the theme's card fill. The box is inset half
    // a pixel so the 1 px line falls on pixel centres.
    QColor border = colorOf(_tone);
    border.setAlphaF(0.4f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(orvoTheme().card);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
}

} // namespace orvo::threat
