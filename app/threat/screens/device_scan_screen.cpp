/*
 * Shows a device malware scan screen built on DeviceScanService. On its first show it loads and
 * refreshes the malware database. "Scan now" scans the Downloads folder, or opens a folder picker
 * when there is no separate Downloads folder; a folder can also be picked directly or dropped onto
 * the screen. During a scan the progress panel takes the place of the hero, and the service's
 * callbacks update the counters. _refresh rebuilds every visible part from the fields _scanning,
 * _picking, _result, _failure, _done, _total and _stop, so each state change ends by calling it. A
 * QPointer guard makes callbacks and awaits that finish after the screen is gone do nothing.
 */
#include "app/threat/screens/device_scan_screen.h"

#include "app/platform/platform.h"
#include "app/threat/device_scan_service.h"
#include "app/threat/malware_db.h"
#include "app/threat/screens/threat_glyphs.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_glass.h"
#include "app/ui/orvo_icon.h"
#include "app/ui/orvo_theme.h"

#include <algorithm>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>

namespace orvo::threat {

using namespace Qt::StringLiterals;
using orvo::ui::orvoTheme;
using Tone = VerdictCard::Tone;

namespace {

const QString kIntro = u"Scan this device for malware. Every file is checked on your device \u2014 nothing is "
                       u"uploaded, only a digital fingerprint is looked up against the latest threat lists."_s;
const QString kHeroTitle = u"Scan this computer for malware"_s;
const QString kHeroText = u"Checks your Downloads \u2014 where malware usually lands \u2014 against the latest threat "
                          u"lists. Files are hashed locally; nothing is uploaded."_s;
const QString kDropHint = u"You can also drop a folder here to scan it."_s;
const QString kDownloads = u"Downloads"_s;
const QString kThisFolder = u"this folder"_s;

// Plain text format keeps markup characters from being read as rich text; the colour is written as
// #AARRGGBB so its alpha is kept.
QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    label->setStyleSheet(u"color: %1; background: transparent;"_s.arg(color.name(QColor::HexArgb)));
    return label;
}

QString number(int n)
{
    // A fixed English locale groups digits the same way on every system: 12345 becomes "12,345".
    return QLocale(QLocale::English).toString(n);
}

QString files(int n)
{
    // 1 gives "1 file", while 0 and 1200 give "0 files" and "1,200 files".
    return number(n) + (n == 1 ? u" file"_s : u" files"_s);
}

// The round blue badge of the hero, with a white shield.
class ShieldBadge : public QWidget
{
public:
    explicit ShieldBadge(QWidget *parent) : QWidget(parent) { setFixedSize(64, 64); }

protected:
    // The badge is a diagonal gradient circle that fills the fixed 64 by 64 size, with the shield
    // glyph drawn centred on it in white.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(0, 0, width(), height());
        fill.setColorAt(0, QColor(0x4B, 0x7B, 0xFF));
        fill.setColorAt(1, QColor(0x25, 0x63, 0xEB));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(rect());
        painter.setFont(orvoTheme().iconFont(32));
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QString(glyphs::shield));
    }
};

// The first local directory among the dropped URLs wins; files and non-local URLs are skipped, so
// a drop that holds only files is refused.
std::optional<QString> droppedFolder(const QMimeData *data)
{
    if (!data) return std::nullopt;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QFileInfo info(url.toLocalFile());
        if (info.isDir()) return info.absoluteFilePath();
    }
    return std::nullopt;
}

} // namespace

// A null service or database falls back to the process-wide instance. The widgets are added in a
// fixed order: intro, progress panel, hero, then result card, and the progress panel and hero are
// never shown at the same time.
DeviceScanScreen::DeviceScanScreen(bool embedded, QWidget *parent, DeviceScanService *service, MalwareDb *db)
    : ThreatPage(u"Device scan"_s, !embedded, QColor(0x6E, 0x2B, 0xD9), kMaxContentWidth, parent)
    , _service(service ? *service : DeviceScanService::instance())
    , _db(db ? *db : MalwareDb::instance())
{
    setObjectName(u"DeviceScanScreen"_s);
    setAcceptDrops(true);
    column()->addWidget(_intro());
    column()->addWidget(_progressPanel());
    column()->addWidget(_scanHero());
    _resultCard = new VerdictCard;
    _resultCard->hide();
    column()->addWidget(_resultCard);
    column()->addStretch(1);
    // This must run after every widget above exists, because _refresh touches all of them.
    _refresh();
}

DeviceScanScreen::~DeviceScanScreen()
{
    // A scan that outlives the screen stops starting files; its answer is dropped.
    if (_stop) *_stop = true;
}

QWidget *DeviceScanScreen::_intro()
{
    const auto &theme = orvoTheme();
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(new orvo::ui::OrvoIcon(glyphs::shield, 26, QColor(0xA7, 0x7B, 0xFF), content), 0, Qt::AlignTop);
    auto *text = textLabel(kIntro, theme.font(14), theme.text, content);
    text->setObjectName(u"introText"_s);
    row->addWidget(text, 1);
    auto *card = new orvo::ui::OrvoGlass(content, 16, 18);
    card->setObjectName(u"intro"_s);
    return card;
}

QWidget *DeviceScanScreen::_scanHero()
{
    const auto &theme = orvoTheme();
    _hero = new QWidget;
    _hero->setObjectName(u"hero"_s);
    auto *outer = new QVBoxLayout(_hero);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(10);

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 8, 4, 4);
    layout->setSpacing(10);
    layout->addWidget(new ShieldBadge(content), 0, Qt::AlignHCenter);
    layout->addSpacing(4);
    auto *title = textLabel(kHeroTitle, theme.font(20, QFont::Bold, -0.3), theme.text, content);
    title->setObjectName(u"heroTitle"_s);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    auto *text = textLabel(kHeroText, theme.font(14), theme.muted, content);
    text->setObjectName(u"heroText"_s);
    text->setAlignment(Qt::AlignHCenter);
    layout->addWidget(text);
    layout->addSpacing(6);
    _scanButton = new orvo::ui::OrvoButton(u"Scan now"_s, orvo::ui::OrvoButton::Style::filled, content);
    _scanButton->setObjectName(u"scanButton"_s);
    _scanButton->setIconGlyph(glyphs::radar);
    _scanButton->setFixedHeight(52);
    connect(_scanButton, &QAbstractButton::clicked, this, [this] { _primaryScan(); });
    layout->addWidget(_scanButton);
    outer->addWidget(new orvo::ui::OrvoGlass(content, 18, 20, _hero));

    // Parented to _hero, so the link hides and shows with it.
    _folderLink = new orvo::ui::OrvoButton(u"Scan a specific folder instead"_s, orvo::ui::OrvoButton::Style::text, _hero);
    _folderLink->setObjectName(u"folderLink"_s);
    _folderLink->setIconGlyph(glyphs::folderOpen);
    connect(_folderLink, &QAbstractButton::clicked, this, [this] { _scanFolder(); });
    outer->addWidget(_folderLink, 0, Qt::AlignHCenter);
    auto *hint = textLabel(kDropHint, theme.small(), theme.faint, _hero);
    hint->setObjectName(u"dropHint"_s);
    hint->setAlignment(Qt::AlignHCenter);
    outer->addWidget(hint);
    return _hero;
}

QWidget *DeviceScanScreen::_progressPanel()
{
    const auto &theme = orvoTheme();
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // The label starts empty; _refresh fills it once a scan begins.
    _progressTitle = textLabel({}, theme.font(17, QFont::Bold, -0.2), theme.text, content);
    _progressTitle->setObjectName(u"progressTitle"_s);
    layout->addWidget(_progressTitle);
    _bar = new QProgressBar(content);
    _bar->setObjectName(u"progressBar"_s);
    _bar->setTextVisible(false);
    _bar->setFixedHeight(8);
    _bar->setStyleSheet(u"QProgressBar { background: rgba(255,255,255,0.08); border: none; border-radius: 4px; }"
                        u"QProgressBar::chunk { background: %1; border-radius: 4px; }"_s.arg(theme.primary.name()));
    layout->addWidget(_bar);
    _progressText = textLabel({}, theme.font(14), theme.muted, content);
    _progressText->setObjectName(u"progressText"_s);
    layout->addWidget(_progressText);
    _currentFile = new QLabel(content);
    _currentFile->setObjectName(u"currentFile"_s);
    _currentFile->setTextFormat(Qt::PlainText);
    _currentFile->setFont(theme.small());
    _currentFile->setStyleSheet(u"color: %1; background: transparent;"_s.arg(theme.faint.name()));
    // An Ignored horizontal policy keeps a long file name from widening the panel; _onFile elides
    // the name to the label's width instead.
    _currentFile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(_currentFile);
    _cancelButton = new orvo::ui::OrvoButton(u"Cancel"_s, orvo::ui::OrvoButton::Style::outlined, content);
    _cancelButton->setObjectName(u"cancelButton"_s);
    _cancelButton->setIconGlyph(glyphs::stop);
    _cancelButton->setFixedHeight(44);
    connect(_cancelButton, &QAbstractButton::clicked, this, &DeviceScanScreen::_cancel);
    layout->addSpacing(4);
    layout->addWidget(_cancelButton);
    _progressCard = new orvo::ui::OrvoGlass(content, 18, 20);
    _progressCard->setObjectName(u"progressCard"_s);
    return _progressCard;
}

void DeviceScanScreen::showEvent(QShowEvent *event)
{
    ThreatPage::showEvent(event);
    // The database is prepared only on the first show, not on every later show.
    if (_started) return;
    _started = true;
    _prepareDatabase();
}

QCoro::Task<> DeviceScanScreen::_prepareDatabase()
{
    // Neither call fails; the database is the process's, so it may outlive the screen.
    MalwareDb &db = _db;
    co_await db.ensureLoaded();
    co_await db.refresh();
}

std::optional<QString> DeviceScanScreen::_downloadsFolder()
{
    // Without the platform layer no known folder can be found, so the caller falls back to the
    // picker.
    if (!orvo::platform::Platform::isInstalled()) return std::nullopt;
    const auto &platform = orvo::platform::Platform::instance();
    const QString downloads = platform.knownFolder(orvo::platform::KnownFolder::downloads);
    if (downloads.isEmpty() || !QFileInfo(downloads).isDir()) return std::nullopt;
    // A desktop without a Downloads folder of its own points it at home: that is not what the
    // button promises, so the user picks the folder instead.
    const QString home = platform.knownFolder(orvo::platform::KnownFolder::home);
    // For example, when Downloads and home are the same directory, the user picks a folder
    // instead.
    if (!home.isEmpty() && QDir(downloads) == QDir(home)) return std::nullopt;
    return QDir(downloads).absolutePath();
}

QCoro::Task<> DeviceScanScreen::_primaryScan()
{
    co_await _scanDownloads();
}

QCoro::Task<> DeviceScanScreen::_scanDownloads()
{
    // A click while a scan is running or the picker is open does nothing.
    if (_scanning || _picking) co_return;
    const std::optional<QString> path = _downloadsFolder();
    if (!path) {
        // The picker checks the same guard again; it passes, because neither flag has changed
        // here.
        co_await _scanFolder();
        co_return;
    }
    co_await _runScan(kDownloads, *path);
}

QCoro::Task<> DeviceScanScreen::_scanFolder()
{
    if (_scanning || _picking) co_return;
    // Set before the await, so clicks and drops while the dialog is open are refused.
    _picking = true;
    QPointer guard(this);
    std::optional<QString> picked;
    try {
        // A picker that throws is treated like a cancelled dialog.
        picked = co_await orvo::platform::Platform::instance().pickFolder(u"Choose a folder to scan"_s);
    } catch (const std::exception &) {
        picked.reset();
    }
    // If the screen was destroyed while the dialog was open, no member is touched.
    if (!guard) co_return;
    _picking = false;
    // A cancelled dialog or an empty path returns to the idle screen without scanning.
    if (!picked || picked->isEmpty()) co_return;
    co_await _runScan(kThisFolder, *picked);
}

QCoro::Task<> DeviceScanScreen::_scanPath(QString label, QString path)
{
    if (_scanning || _picking) co_return;
    co_await _runScan(std::move(label), std::move(path));
}

QCoro::Task<> DeviceScanScreen::_runScan(QString label, QString path)
{
    QPointer guard(this);
    _scanning = true;
    // Clearing the old result and failure first keeps the result card hidden for the whole scan.
    _result.reset();
    _failure = false;
    _done = 0;
    _total = 0;
    _label = label;
    // Each run gets a new flag, so a stop from an earlier run cannot cancel this one.
    _stop = std::make_shared<bool>(false);
    _currentFile->clear();
    _refresh();

    DeviceScanService::Control control;
    control.stop = _stop;
    // The callbacks capture the guard, not this, so a call that arrives after the screen is
    // destroyed is dropped.
    control.onFile = [guard](const QString &file) {
        if (guard) guard->_onFile(file);
    };
    const DeviceScanService::Progress progress = [guard](int done, int total) {
        if (guard) guard->_onProgress(done, total);
    };
    std::optional<DeviceScanResult> outcome;
    try {
        outcome = co_await _service.scanFolder(path, progress, std::move(control));
    } catch (...) {
        outcome.reset();
    }
    if (!guard) co_return;
    _scanning = false;
    _result = std::move(outcome);
    // _failure is true only when the service threw; a cancelled or partial scan still returns a
    // result.
    _failure = !_result;
    _refresh();
}

void DeviceScanScreen::_cancel()
{
    // This returns early when no scan is running, when there is no flag, or when a stop was
    // already asked for, so repeated clicks do nothing.
    if (!_scanning || !_stop || *_stop) return;
    *_stop = true;
    // The button stays disabled until the service returns; _refresh derives the same state from
    // *_stop, so progress updates do not re-enable it.
    _cancelButton->setEnabled(false);
    _cancelButton->setText(u"Stopping\u2026"_s);
    _cancelButton->update();
}

void DeviceScanScreen::_onProgress(int done, int total)
{
    _done = done;
    _total = total;
    _refresh();
}

void DeviceScanScreen::_onFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    _currentFile->setToolTip(path);
    // Middle elision keeps the file extension visible. The width has a floor of 120 pixels for a
    // label that has not been laid out yet: a width of 0 uses 120.
    _currentFile->setText(_currentFile->fontMetrics().elidedText(name, Qt::ElideMiddle, std::max(_currentFile->width(), 120)));
}

void DeviceScanScreen::_refresh()
{
    _progressCard->setVisible(_scanning);
    _hero->setVisible(!_scanning);
    if (_scanning) {
        _progressTitle->setText(u"Scanning "_s + _label + u"\u2026"_s);
        // A total of 0 means the files are still being counted; the range (0, 0) turns the bar
        // into a busy indicator.
        if (_total == 0) {
            _progressText->setText(u"Finding files\u2026"_s);
            _bar->setRange(0, 0);
        } else {
            _progressText->setText(number(_done) + u" of "_s + number(_total) + u" files checked"_s);
            _bar->setRange(0, _total);
            // The value is clamped into 0..total, so done 105 with total 100 shows a full bar.
            _bar->setValue(std::clamp(_done, 0, _total));
        }
        const bool stopping = _stop && *_stop;
        _cancelButton->setEnabled(!stopping);
        _cancelButton->setText(stopping ? u"Stopping\u2026"_s : u"Cancel"_s);
    }
    // "Scan again" appears only after a result; a failed scan keeps "Scan now".
    _scanButton->setText(_result ? u"Scan again"_s : u"Scan now"_s);
    _scanButton->setAccessibleName(_scanButton->text());
    _scanButton->update();

    // No card is shown before the first scan or while a scan is running.
    if (_scanning || (!_result && !_failure)) {
        _resultCard->hide();
        return;
    }
    if (_failure) {
        _resultCard->setContent(Tone::unknown, u"Couldn't finish the scan"_s, u"Please try again in a moment."_s);
        _resultCard->show();
        return;
    }
    const CardContent view = _resultView(*_result);
    QList<VerdictCard::Bullet> bullets;
    for (const DeviceThreat &threat : _result->threats) {
        // Each threat becomes one line, "name — reason", with its path under it.
        VerdictCard::Bullet bullet{threat.name + u" \u2014 "_s + threat.reason, threat.path, {}, {}};
        if (!threat.path.isEmpty()) {
            bullet.actionLabel = u"Show in folder"_s;
            // The folder is captured by value, so the action works even after _result is replaced.
            bullet.action = [folder = QFileInfo(threat.path).absolutePath()] {
                if (orvo::platform::Platform::isInstalled())
                    orvo::platform::Platform::instance().launchUrl(QUrl::fromLocalFile(folder));
            };
        }
        bullets << bullet;
    }
    _resultCard->setContent(view.tone, view.title, view.text, bullets);
    _resultCard->show();
}

DeviceScanScreen::CardContent DeviceScanScreen::_resultView(const DeviceScanResult &result)
{
    // The suffix appears only when files were skipped, for example " (3 skipped)".
    const QString skipped = result.skipped > 0 ? u" ("_s + number(result.skipped) + u" skipped)"_s : QString();
    QString notes;
    // Every note starts with a space, so notes can follow a full sentence directly.
    if (result.limitReached)
        notes += u" One scan checks at most "_s + number(DeviceScanService::kMaxFiles)
               + u" files, so the rest of this folder wasn't checked."_s;
    if (result.cancelled) notes += u" You stopped the scan, so the rest of the folder wasn't checked."_s;
    // 1 gives "1 sub-folder … files in it", and 2 gives "2 sub-folders … files in them".
    if (result.unreadableFolders > 0)
        notes += u" "_s + (result.unreadableFolders == 1 ? u"1 sub-folder"_s : number(result.unreadableFolders) + u" sub-folders"_s)
               + u" couldn't be read, so the files in "_s + (result.unreadableFolders == 1 ? u"it"_s : u"them"_s)
               + u" weren't checked."_s;

    // The cases are checked in order of priority: found threats come first and carry every note;
    // then a missing filter, a stop by the user, the file limit, unreadable folders, and finally a
    // clean result.
    if (!result.clean()) {
        const int n = int(result.threats.size());
        QString text = u"We checked "_s + files(result.scanned) + skipped
                     + u" and matched the following against known malware. Delete or quarantine them."_s;
        if (result.filterMissing)
            text += u" The malware list couldn't be loaded, so only known-bad locations were checked."_s;
        return {Tone::malicious, number(n) + (n == 1 ? u" threat found"_s : u" threats found"_s), text + notes};
    }
    // With no filter and no threats, the verdict is a warning and the notes are left out.
    if (result.filterMissing)
        return {Tone::warning, u"Couldn't check for malware"_s,
                u"The malware list couldn't be loaded, so the "_s + files(result.scanned)
                    + u" found weren't checked. Check your connection and scan again."_s};
    // A stopped scan returns without the notes, so a reached limit or unreadable folders in the
    // same run are not mentioned.
    if (result.cancelled)
        return {Tone::unknown, u"Scan stopped"_s,
                u"Checked "_s + files(result.scanned) + skipped
                    + u" before you stopped the scan. Nothing matched known malware in those, but the rest of the "
                      u"folder wasn't checked."_s};
    // A stop was already handled above, so the notes here can only be the limit and
    // unreadable-folder notes.
    if (result.limitReached)
        return {Tone::warning, u"No malware in the first "_s + files(result.scanned),
                u"Checked "_s + files(result.scanned) + skipped + u" and nothing matched known malware."_s + notes
                    + u" Scan its sub-folders one at a time to check the rest."_s};
    if (result.unreadableFolders > 0)
        return {Tone::warning, u"No malware in the folders we could read"_s,
                u"Checked "_s + files(result.scanned) + skipped + u" and nothing matched known malware."_s + notes};
    return {Tone::clean, u"No malware found"_s,
            u"Checked "_s + files(result.scanned) + skipped
                + u". Nothing matched known malware \u2014 that's reassuring, though no scan is a 100% guarantee."_s};
}

void DeviceScanScreen::dragEnterEvent(QDragEnterEvent *event)
{
    // Only a folder is accepted, and only while no scan is running.
    if (!_scanning && droppedFolder(event->mimeData())) event->acceptProposedAction();
}

void DeviceScanScreen::dragMoveEvent(QDragMoveEvent *event)
{
    if (!_scanning && droppedFolder(event->mimeData())) event->acceptProposedAction();
}

void DeviceScanScreen::dropEvent(QDropEvent *event)
{
    const std::optional<QString> folder = droppedFolder(event->mimeData());
    // _picking is checked here too, so a folder dropped while the picker is open is refused.
    if (!folder || _scanning || _picking) return;
    event->acceptProposedAction();
    // The task is started and not awaited; _runScan shows the result when it finishes.
    _scanPath(kThisFolder, *folder);
}

} // namespace orvo::threat
