/*
 * Builds the "Security Tools" page with three tools, for links, files and messages, each with its
 * own pane in _panes holding a chip, a page, a button, a spinner, a verdict card, a busy flag and
 * a stored result. The chips call setTool, which changes only which page shows, so a check keeps
 * running while another tool is on screen. Each check method trims its input, returns when its
 * pane is busy, and hands a started scanner job to _run. _run marks the pane busy, awaits the job,
 * turns any exception into a ScannerException and stores the outcome. _refresh then maps that
 * outcome through _resultView onto the pane's card, while drops and shared requests pick the tool
 * that matches their content.
 */
#include "app/threat/screens/scanner_screen.h"

#include "app/platform/platform.h"
#include "app/threat/file_digest.h"
#include "app/threat/scanner_service.h"
#include "app/threat/screens/threat_glyphs.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_glass.h"
#include "app/ui/orvo_icon.h"
#include "app/ui/orvo_pressable.h"
#include "app/ui/orvo_spinner.h"
#include "app/ui/orvo_theme.h"

#include <algorithm>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>

namespace orvo::threat {

using namespace Qt::StringLiterals;
using orvo::ui::orvoTheme;
using Tone = VerdictCard::Tone;

namespace {

const QString kIntro = u"Check a link, file, or message before you trust it. We look it up against live threat "
                       u"intelligence \u2014 your files never leave this computer."_s;
const QString kFileText = u"Pick a file \u2014 we hash it on your device and check the hash against known malware. "
                          u"The file itself never leaves this computer."_s;
const QString kDropHint = u"Or drop a file anywhere on this page."_s;
const QString kMessageNote = u"The message stays on your device. Only links inside it are checked online."_s;
const QString kTryAgain = u"Please try again in a moment."_s;
// Accent for a pane's button while its check runs; _refresh puts the theme's primary color back
// once the pane is idle.
const QColor kBusyGrey(0x3A, 0x3D, 0x46);

// Plain-text format keeps file names and pasted text from being read as rich text; the color goes
// into a stylesheet as HexArgb so its alpha channel survives.
QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    label->setStyleSheet(u"color: %1; background: transparent;"_s.arg(color.name(QColor::HexArgb)));
    return label;
}

// Shared by the link field and the message field, and read from the theme on each call; the 10px
// padding and 1px border are what the message field's fixed height makes room for.
QString inputStyle()
{
    const auto &theme = orvoTheme();
    return u"background: %1; color: %2; border: 1px solid rgba(255,255,255,0.10); border-radius: 12px;"
           u" padding: 10px 12px; selection-background-color: %3;"_s.arg(theme.surface.name(), theme.text.name(),
                                                                          theme.primary.name());
}

// One of the three tool chips: an icon above a label, highlighted while its tool is active.
class ToolChip : public orvo::ui::OrvoPressable
{
public:
    // Checkable so setTool can mark the active chip; the 74px minimum height fits the icon band (y
    // 12 to 40) and the label band (y 44 to 64) that paintEvent draws.
    ToolChip(QChar glyph, const QString &label, QWidget *parent) : OrvoPressable(parent), glyph(glyph)
    {
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        setMinimumHeight(74);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &theme = orvoTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts a one-pixel stroke on pixel centers, so the rounded border is
        // not clipped at the widget's edges.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool active = isChecked();
        // Active chips get a translucent blue fill and a stronger blue border; inactive ones get
        // white at alpha 16 when hovered and 8 otherwise.
        QColor fill = active ? QColor(0x25, 0x63, 0xEB, 0x2E) : QColor(255, 255, 255, isHovered() ? 16 : 8);
        QColor border = active ? QColor(0x25, 0x63, 0xEB, 0xB0) : orvo::ui::orvoHairline().color;
        painter.setPen(QPen(border, active ? 1.4 : orvo::ui::orvoHairline().width));
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 14, 14);
        painter.setFont(theme.iconFont(24));
        painter.setPen(active ? QColor(0x6E, 0x9B, 0xFF) : theme.muted);
        painter.drawText(QRect(0, 12, width(), 28), Qt::AlignCenter, QString(glyph));
        painter.setFont(theme.font(13.5, active ? QFont::Bold : QFont::Medium));
        painter.setPen(active ? theme.text : theme.muted);
        painter.drawText(QRect(0, 44, width(), 20), Qt::AlignCenter, text());
        // Drawn last so the focus ring lies on top of the fill and text.
        paintFocusRing(painter, box, 14);
    }

private:
    QChar glyph;
};

// The message field: a paste is cut to the room left, so a huge clipboard never lands whole.
class MessageEdit : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;
    // Called only when a paste had to be shortened; the screen sets it to raise _messageCut.
    std::function<void()> onCut;

protected:
    // Room is the cap minus the text that will remain, which is the current length minus the
    // selection the paste replaces. With a cap of 100, 90 characters present and 10 selected, room
    // is 20, so a 50-character paste keeps its first 20. A negative room truncates to nothing, and
    // data without text inserts nothing.
    void insertFromMimeData(const QMimeData *source) override
    {
        if (!source->hasText()) return;
        const qsizetype selected = textCursor().selectedText().size();
        const qsizetype room = ScannerScreen::kMaxMessageLength - (toPlainText().size() - selected);
        QString text = source->text();
        if (text.size() > room) {
            text.truncate(std::max<qsizetype>(room, 0));
            if (onCut) onCut();
        }
        insertPlainText(text);
    }
};

// Wraps each typed scanner task so _run can await the link, message and file scans as one Result
// variant; it needs Result to be constructible from T.
template <typename T>
QCoro::Task<ScannerScreen::Result> asResult(QCoro::Task<T> task)
{
    co_return ScannerScreen::Result(co_await std::move(task));
}

// Falls back to the whole path when QFileInfo finds no file-name part, so the label is never blank
// for a non-empty path.
QString fileNameOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

} // namespace

// Each panel builder runs as an argument before _toolPage, which reads the pane's button. setTool
// comes last because it needs every chip and page to exist, and it leaves only the link page
// visible.
ScannerScreen::ScannerScreen(QWidget *parent, ScannerService *scanner)
    : ThreatPage(u"Security Tools"_s, true, QColor(0x4B, 0x7B, 0xFF), kMaxContentWidth, parent)
    , _scanner(scanner ? *scanner : ScannerService::instance())
{
    setObjectName(u"ScannerScreen"_s);
    setAcceptDrops(true);
    column()->addWidget(_intro());
    column()->addWidget(_toolSelector());
    column()->addWidget(_toolPage(_Tool::link, _linkPanel()));
    column()->addWidget(_toolPage(_Tool::file, _filePanel()));
    column()->addWidget(_toolPage(_Tool::message, _messagePanel()));
    column()->addStretch(1);
    setTool(_Tool::link);
}

QWidget *ScannerScreen::_intro()
{
    const auto &theme = orvoTheme();
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(new orvo::ui::OrvoIcon(glyphs::shield, 26, QColor(0x6E, 0x9B, 0xFF), content), 0, Qt::AlignTop);
    auto *text = textLabel(kIntro, theme.font(14), theme.text, content);
    text->setObjectName(u"introText"_s);
    row->addWidget(text, 1);
    auto *card = new orvo::ui::OrvoGlass(content, 16, 18);
    card->setObjectName(u"intro"_s);
    return card;
}

QWidget *ScannerScreen::_toolSelector()
{
    auto *row = new QWidget;
    row->setObjectName(u"toolSelector"_s);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // The order here must follow the _Tool values, since index i becomes both _Tool(i) and
    // _panes[i].
    const std::array<std::pair<QChar, QString>, 3> chips{
        {{glyphs::link, u"Link"_s}, {glyphs::document, u"File"_s}, {glyphs::chat, u"Message"_s}}};
    for (size_t i = 0; i < chips.size(); ++i) {
        auto *chip = new ToolChip(chips[i].first, chips[i].second, row);
        chip->setObjectName(u"chip"_s + chips[i].second);
        // Chips stay usable while a check runs: each tool keeps its own check and card.
        connect(chip, &QAbstractButton::clicked, this, [this, i] { setTool(_Tool(i)); });
        layout->addWidget(chip, 1);
        _panes[i].chip = chip;
    }
    return row;
}

QWidget *ScannerScreen::_linkPanel()
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    _linkInput = new QLineEdit(panel);
    _linkInput->setObjectName(u"linkInput"_s);
    _linkInput->setPlaceholderText(u"Paste a link to check"_s);
    _linkInput->setAccessibleName(u"Link to check"_s);
    _linkInput->setFont(orvoTheme().body());
    // Caps typed and pasted links at kMaxLinkLength; applyRequest and dropEvent cut their text to
    // the same length before setting it.
    _linkInput->setMaxLength(kMaxLinkLength);
    _linkInput->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    _linkInput->setStyleSheet(u"QLineEdit { %1 }"_s.arg(inputStyle()));
    _linkInput->setMinimumHeight(48);
    // Drops are the page's: a file dropped here is checked as a file, not pasted as its address.
    _linkInput->setAcceptDrops(false);
    // Enter and the button share _checkLink, which does nothing when the field is blank or a link
    // check is already running.
    connect(_linkInput, &QLineEdit::returnPressed, this, [this] { _checkLink(); });
    layout->addWidget(_linkInput);
    auto *button = new orvo::ui::OrvoButton(u"Check link"_s, orvo::ui::OrvoButton::Style::filled, panel);
    button->setObjectName(u"checkLink"_s);
    connect(button, &QAbstractButton::clicked, this, [this] { _checkLink(); });
    layout->addWidget(button);
    _pane(_Tool::link).button = button;
    return panel;
}

QWidget *ScannerScreen::_filePanel()
{
    const auto &theme = orvoTheme();
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *text = textLabel(kFileText, theme.font(14), theme.text, panel);
    text->setObjectName(u"fileText"_s);
    layout->addWidget(text);
    auto *button = new orvo::ui::OrvoButton(u"Choose a file to check"_s, orvo::ui::OrvoButton::Style::filled, panel);
    button->setObjectName(u"checkFile"_s);
    connect(button, &QAbstractButton::clicked, this, [this] { _checkFile(); });
    layout->addWidget(button);
    auto *hint = textLabel(kDropHint, theme.small(), theme.muted, panel);
    hint->setObjectName(u"dropHint"_s);
    hint->setAlignment(Qt::AlignHCenter);
    layout->addWidget(hint);
    _fileName = textLabel({}, theme.small(), theme.muted, panel);
    _fileName->setObjectName(u"checkedFile"_s);
    _fileName->setAlignment(Qt::AlignHCenter);
    _fileName->hide();
    layout->addWidget(_fileName);
    _pane(_Tool::file).button = button;
    return panel;
}

QWidget *ScannerScreen::_messagePanel()
{
    const auto &theme = orvoTheme();
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *edit = new MessageEdit(panel);
    _messageInput = edit;
    // _messageCut is only a flag here; _updateMessageCount reads it to decide whether to show the
    // notice that text was cut.
    edit->onCut = [this] { _messageCut = true; };
    edit->setObjectName(u"messageInput"_s);
    edit->setPlaceholderText(u"Paste a suspicious text or email"_s);
    edit->setAccessibleName(u"Message to check"_s);
    edit->setFont(theme.body());
    edit->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    // Tab moves focus on to the next control instead of inserting a tab character into the
    // message.
    edit->setTabChangesFocus(true);
    // Drops go to the page's dropEvent, which checks a dropped file as a file and a dropped link
    // as a link.
    edit->setAcceptDrops(false);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setStyleSheet(u"QPlainTextEdit { %1 }"
                        u"QScrollBar:vertical { background: transparent; width: 6px; margin: 4px 2px 4px 0; }"
                        u"QScrollBar::handle:vertical { background: rgba(255,255,255,0.18); border-radius: 3px; min-height: 24px; }"
                        u"QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                        u"QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"_s
                            .arg(inputStyle()));
    // Five lines of text, then it scrolls.
    edit->setFixedHeight(QFontMetrics(theme.body()).lineSpacing() * 5 + 26);
    connect(edit, &QPlainTextEdit::textChanged, this, &ScannerScreen::_updateMessageCount);
    layout->addWidget(edit);
    _messageCount = textLabel({}, theme.small(), theme.muted, panel);
    _messageCount->setObjectName(u"messageCount"_s);
    _messageCount->setAlignment(Qt::AlignRight);
    _messageCount->hide();
    layout->addWidget(_messageCount);
    auto *note = textLabel(kMessageNote, theme.small(), theme.muted, panel);
    note->setObjectName(u"messageNote"_s);
    layout->addWidget(note);
    auto *button = new orvo::ui::OrvoButton(u"Check message"_s, orvo::ui::OrvoButton::Style::filled, panel);
    button->setObjectName(u"checkMessage"_s);
    connect(button, &QAbstractButton::clicked, this, [this] { _checkMessage(); });
    layout->addWidget(button);
    // Plain Return inserts a newline, so Ctrl+Return submits; the widget context makes it fire
    // only while the message field has focus.
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), edit);
    shortcut->setContext(Qt::WidgetShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] { _checkMessage(); });
    _pane(_Tool::message).button = button;
    return panel;
}

// Wraps the panel in a glass card and adds the pane's spinner and verdict card, both hidden until
// _refresh shows them. The panel builder must already have stored pane.button, which gets its
// fixed height here.
QWidget *ScannerScreen::_toolPage(_Tool tool, QWidget *panel)
{
    auto *page = new QWidget;
    page->setObjectName(u"toolPage"_s);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto *card = new orvo::ui::OrvoGlass(panel, 16, 18, page);
    card->setObjectName(u"panel"_s);
    layout->addWidget(card);
    Pane &pane = _pane(tool);
    pane.page = page;
    pane.button->setFixedHeight(50);
    pane.spinner = new orvo::ui::OrvoSpinner(24, page);
    pane.spinner->setObjectName(u"spinner"_s);
    pane.spinner->setColor(orvoTheme().primary);
    pane.spinner->hide();
    layout->addWidget(pane.spinner, 0, Qt::AlignHCenter);
    pane.card = new VerdictCard(page);
    pane.card->hide();
    layout->addWidget(pane.card);
    return page;
}

// Changes only the checked chip and the visible page; a check on a hidden pane keeps running, and
// its card is already filled when the user switches back.
void ScannerScreen::setTool(_Tool tool)
{
    _tool = tool;
    for (size_t i = 0; i < _panes.size(); ++i) {
        static_cast<QAbstractButton *>(_panes[i].chip)->setChecked(_Tool(i) == tool);
        _panes[i].page->setVisible(_Tool(i) == tool);
    }
}

// Types "url" or "link" fill the link field, "message" or "text" fill the message field, "file"
// only switches tools, and any other type changes nothing. Nothing is checked until the user acts.
void ScannerScreen::applyRequest(const SharedScan::Request &request)
{
    if (request.type == u"url"_s || request.type == u"link"_s) {
        setTool(_Tool::link);
        _linkInput->setText(request.value.left(kMaxLinkLength).trimmed());
    } else if (request.type == u"message"_s || request.type == u"text"_s) {
        setTool(_Tool::message);
        // Set before setPlainText, because setting the text emits textChanged and
        // _updateMessageCount reads the flag.
        _messageCut = request.value.size() > kMaxMessageLength;
        _messageInput->setPlainText(request.value.left(kMaxMessageLength));
    } else if (request.type == u"file"_s) {
        // A link never makes the app read a file on its own: the user picks or drops it.
        setTool(_Tool::file);
    }
}

void ScannerScreen::_updateMessageCount()
{
    // characterCount includes the document's final paragraph separator, so subtracting one gives
    // the text length, which is 0 for an empty field.
    const qsizetype length = _messageInput->document()->characterCount() - 1;
    if (length > kMaxMessageLength) {
        // Typing or an input method went past the cap: keep the first part, as a paste does.
        _messageCut = true;
        // Blocks textChanged while the text is rewritten, so this slot does not run again inside
        // itself.
        const QSignalBlocker block(_messageInput);
        _messageInput->setPlainText(_messageInput->toPlainText().left(kMaxMessageLength));
        _messageInput->moveCursor(QTextCursor::End);
    }
    const qsizetype shown = std::min<qsizetype>(length, kMaxMessageLength);
    // Below kMessageCountFrom the counter is hidden, so the cut notice is cleared once the user
    // deletes enough text.
    if (shown < kMessageCountFrom) _messageCut = false;
    const QLocale locale(QLocale::English);
    // The English locale groups digits, so a count reads like "1,234 / " followed by the cap in
    // the same form.
    QString text = locale.toString(qlonglong(shown)) + u" / "_s + locale.toString(kMaxMessageLength);
    // The notice shows only when text was really cut and the field sits at the cap.
    if (_messageCut && shown >= kMaxMessageLength) text = u"Only the first 20,000 characters are kept \u00b7 "_s + text;
    _messageCount->setText(text);
    const QColor color = shown >= kMaxMessageLength ? orvoTheme().warning : orvoTheme().muted;
    _messageCount->setStyleSheet(u"color: %1; background: transparent;"_s.arg(color.name()));
    _messageCount->setVisible(shown >= kMessageCountFrom);
}

QCoro::Task<> ScannerScreen::_checkLink()
{
    const QString text = _linkInput->text().trimmed();
    // Blank input or a running link check leaves the screen unchanged; trimming means input of
    // only spaces counts as blank.
    if (text.isEmpty() || isBusy(_Tool::link)) co_return;
    _linkInput->clearFocus();
    co_await _run(_Tool::link, asResult(_scanner.scanUrl(text)));
}

QCoro::Task<> ScannerScreen::_checkMessage()
{
    const QString text = _messageInput->toPlainText().trimmed();
    if (text.isEmpty() || isBusy(_Tool::message)) co_return;
    _messageInput->clearFocus();
    co_await _run(_Tool::message, asResult(_scanner.scanText(text)));
}

QCoro::Task<> ScannerScreen::_checkFile()
{
    // _picking stops a second file dialog while the first is open; the busy check stops a new pick
    // while a file check runs.
    if (_picking || isBusy(_Tool::file)) co_return;
    _picking = true;
    QPointer guard(this);
    std::optional<QString> picked;
    try {
        picked = co_await orvo::platform::Platform::instance().pickFile(u"Choose a file to check"_s, {});
    } catch (const std::exception &) {
        picked.reset();
    }
    // If the screen was destroyed while the dialog was open, return before touching any member.
    if (!guard) co_return;
    _picking = false;
    if (!picked || picked->isEmpty()) co_return;
    co_await _checkFilePath(*picked);
}

// Shared by the picker and by drops; it shows "Checking" with the name, and after the run
// "Checked:" whatever the verdict, but only if the screen still exists.
QCoro::Task<> ScannerScreen::_checkFilePath(QString path)
{
    if (path.isEmpty() || isBusy(_Tool::file)) co_return;
    QPointer guard(this);
    const QString name = fileNameOf(path);
    _fileName->setText(u"Checking "_s + name + u"\u2026"_s);
    _fileName->show();
    co_await _run(_Tool::file, asResult(_scanner.scanFile(path)));
    if (guard) _fileName->setText(u"Checked: "_s + name);
}

QCoro::Task<> ScannerScreen::_run(_Tool tool, QCoro::Task<Result> job)
{
    // The job has started already; it is awaited here so that every tool has one check at a time.
    QPointer guard(this);
    // Setting busy and clearing the old result before awaiting makes _refresh disable the button,
    // show the spinner and hide the previous card.
    _pane(tool).busy = true;
    _pane(tool).result.reset();
    _refresh(tool);
    std::optional<Result> outcome;
    // A ScannerException is kept as it is, any other std::exception becomes one carrying its
    // message, and anything else becomes "scan_failed", so the pane always ends with a result.
    try {
        outcome = co_await std::move(job);
    } catch (const ScannerException &failure) {
        outcome = failure;
    } catch (const std::exception &failure) {
        outcome = ScannerException(QString::fromUtf8(failure.what()));
    } catch (...) {
        outcome = ScannerException(u"scan_failed"_s);
    }
    // The screen may be destroyed during the await; without this guard the pane would be written
    // after it is gone.
    if (!guard) co_return;
    _pane(tool).busy = false;
    _pane(tool).result = std::move(outcome);
    _refresh(tool);
}

// While busy the button is disabled and grey and the spinner shows. The card shows only when the
// pane is idle and holds a result, so the reset in _run hides it.
void ScannerScreen::_refresh(_Tool tool)
{
    Pane &pane = _pane(tool);
    pane.button->setEnabled(!pane.busy);
    pane.button->setAccent(pane.busy ? kBusyGrey : orvoTheme().primary);
    pane.spinner->setVisible(pane.busy);
    if (!pane.busy && pane.result) {
        const CardContent view = _resultView(*pane.result);
        QList<VerdictCard::Bullet> bullets;
        // Only the bullet's text is filled; its other three fields stay empty.
        for (const QString &bullet : view.bullets) bullets << VerdictCard::Bullet{bullet, {}, {}, {}};
        pane.card->setContent(view.tone, view.title, view.text, bullets);
        pane.card->show();
    } else {
        pane.card->hide();
    }
}

// Any ScannerException becomes "Couldn't check" whatever its message. A scam result maps its
// verdict onto a tone and uses its reasons as bullets. A file result depends on found. Everything
// else is read as a link result.
ScannerScreen::CardContent ScannerScreen::_resultView(const Result &result)
{
    const CardContent couldNotCheck{Tone::unknown, u"Couldn't check"_s, kTryAgain, {}};
    if (std::holds_alternative<ScannerException>(result)) return couldNotCheck;

    if (const auto *scam = std::get_if<ScamScanResult>(&result)) {
        QStringList bullets = scam->reasons;
        const bool badLink = std::any_of(scam->urlResults.begin(), scam->urlResults.end(),
                                         [](const UrlScanResult &url) { return url.verdict == ScanVerdict::malicious; });
        // A message with two reasons and one malicious link shows three bullets; clean verdicts
        // keep their bullets too.
        if (badLink) bullets << u"A link in this message is on a known threat list"_s;
        switch (scam->verdict) {
        case ScanVerdict::malicious:
            return {Tone::malicious, u"Looks like a scam"_s, u"Be careful \u2014 here's what stood out:"_s, bullets};
        case ScanVerdict::suspicious:
            return {Tone::suspicious, u"Possibly a scam"_s, u"Be careful \u2014 here's what stood out:"_s, bullets};
        case ScanVerdict::clean:
            return {Tone::clean, u"No obvious red flags"_s,
                    u"We didn't spot common scam signals. Still trust your instincts."_s, bullets};
        case ScanVerdict::unknown: break;
        }
        // An unknown scam verdict falls through the switch to the same "Couldn't check" card as a
        // failure.
        return couldNotCheck;
    }

    if (const auto *file = std::get_if<FileScanResult>(&result)) {
        if (!file->found)
            return {Tone::clean, u"No known malware"_s,
                    u"This file isn't in the malware database. That's reassuring but not a 100% guarantee."_s, {}};
        QString text = u"This file matches known malware"_s;
        // With a signature the text reads "This file matches known malware (name). Delete it."
        if (file->signature) text += u" ("_s + *file->signature + u")"_s;
        return {Tone::malicious, u"Malware detected"_s, text + u". Delete it."_s, {}};
    }

    // The scam and file branches have returned, so the result is taken to be a UrlScanResult here.
    const auto &url = std::get<UrlScanResult>(result);
    switch (url.verdict) {
    case ScanVerdict::malicious: {
        QString text = u"This link is on a known threat list"_s;
        if (url.category) text += u" ("_s + *url.category + u")"_s;
        return {Tone::malicious, u"Dangerous link"_s, text + u". Don't open it."_s, {}};
    }
    case ScanVerdict::suspicious:
        return {Tone::suspicious, u"Suspicious"_s, u"This site has hosted malware before. Treat it with caution."_s, {}};
    case ScanVerdict::clean:
        return {Tone::clean, u"No threats found"_s,
                u"This link isn't on our threat lists. Stay alert \u2014 that's not a guarantee it's safe."_s, {}};
    case ScanVerdict::unknown: break;
    }
    // An answer we cannot read is no reason to call the link safe.
    return {Tone::unknown, u"Couldn't check"_s,
            u"We couldn't get a clear answer for this link. Please try again in a moment."_s, {}};
}

namespace {

// What a drop carries that a tool can take: a local file, or else a web link, or else text.
struct Dropped
{
    // readDrop sets at most one of these three fields.
    QString file;
    QString link;
    QString text;
};

// Walks the URLs in order and stops at the first local regular file or http(s) link. With a folder
// followed by a file, the file wins. Null data gives all three fields empty.
Dropped readDrop(const QMimeData *data)
{
    Dropped dropped;
    if (!data) return dropped;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile()) {
            const QFileInfo info(url.toLocalFile());
            if (info.isFile()) {
                dropped.file = info.absoluteFilePath();
                return dropped;
            }
        } else if (url.scheme() == u"http"_s || url.scheme() == u"https"_s) {
            dropped.link = url.toString();
            return dropped;
        }
    }
    // Links of other kinds (and folders) are nothing to check; a URL list also reads as text.
    if (!data->hasUrls() && data->hasText()) dropped.text = data->text().trimmed();
    return dropped;
}

} // namespace

// The drag is accepted only when readDrop finds a file, a link or text; otherwise the page refuses
// it.
void ScannerScreen::dragEnterEvent(QDragEnterEvent *event)
{
    const Dropped dropped = readDrop(event->mimeData());
    if (!dropped.file.isEmpty() || !dropped.link.isEmpty() || !dropped.text.isEmpty()) event->acceptProposedAction();
}

// Qt sends move events only after the enter event was accepted, so no second check is needed here.
void ScannerScreen::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

// Uses the same order as readDrop: a file first, then a link, then text. Each one switches to its
// tool before the check starts.
void ScannerScreen::dropEvent(QDropEvent *event)
{
    const Dropped dropped = readDrop(event->mimeData());
    if (!dropped.file.isEmpty()) {
        event->acceptProposedAction();
        setTool(_Tool::file);
        _checkFilePath(dropped.file);
    } else if (!dropped.link.isEmpty()) {
        event->acceptProposedAction();
        setTool(_Tool::link);
        // The link is set first because _checkLink reads the field; if a link check is running,
        // the link is shown but not checked.
        _linkInput->setText(dropped.link.left(kMaxLinkLength));
        _checkLink();
    } else if (!dropped.text.isEmpty()) {
        event->acceptProposedAction();
        setTool(_Tool::message);
        // Set before setPlainText so the textChanged handler sees it, as in applyRequest.
        _messageCut = dropped.text.size() > kMaxMessageLength;
        _messageInput->setPlainText(dropped.text.left(kMaxMessageLength));
        _checkMessage();
    }
}

} // namespace orvo::threat
