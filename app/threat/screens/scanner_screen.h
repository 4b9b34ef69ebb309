#pragma once
// "Security Tools": checks a link, a file or a pasted message before the user trusts it and shows
// the answer as one verdict card under the tool that asked.

#include "app/threat/scan_results.h"
#include "app/threat/scanner_exception.h"
#include "app/threat/screens/threat_page.h"
#include "app/threat/screens/verdict_card.h"
#include "app/threat/shared_scan.h"

#include <QCoro/QCoroTask>

#include <array>
#include <optional>
#include <variant>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace orvo::ui {
class OrvoButton;
class OrvoSpinner;
} // namespace orvo::ui

namespace orvo::threat {

class ScannerService;

class ScannerScreen : public ThreatPage
{
    Q_OBJECT
public:
    enum class _Tool { link, file, message };
    using Result = std::variant<UrlScanResult, FileScanResult, ScamScanResult, ScannerException>;

    static constexpr int kMaxContentWidth = 560;
    static constexpr int kMaxMessageLength = 20000;
    // The count under the message shows from here on.
    static constexpr int kMessageCountFrom = 18000;
    static constexpr int kMaxLinkLength = 8192;

    // `scanner` is for tests; the default is ScannerService::instance().
    explicit ScannerScreen(QWidget *parent = nullptr, ScannerService *scanner = nullptr);

    // A request handed over by a scan link: its tool becomes active with the input filled in. It is
    // not checked until the user asks.
    void applyRequest(const SharedScan::Request &request);

    _Tool tool() const { return _tool; }
    void setTool(_Tool tool);
    bool isBusy(_Tool tool) const { return _pane(tool).busy; }
    const std::optional<Result> &result(_Tool tool) const { return _pane(tool).result; }

    QLineEdit *linkInput() const { return _linkInput; }
    QPlainTextEdit *messageInput() const { return _messageInput; }
    QLabel *messageCount() const { return _messageCount; }
    ui::OrvoButton *checkButton(_Tool tool) const { return _pane(tool).button; }
    VerdictCard *resultCard(_Tool tool) const { return _pane(tool).card; }
    QWidget *chip(_Tool tool) const { return _pane(tool).chip; }
    QWidget *panel(_Tool tool) const { return _pane(tool).page; }

    QCoro::Task<> _checkLink();
    QCoro::Task<> _checkFile();
    QCoro::Task<> _checkMessage();
    QCoro::Task<> _checkFilePath(QString path);

    struct CardContent
    {
        VerdictCard::Tone tone;
        QString title;
        QString text;
        QStringList bullets;
    };
    static CardContent _resultView(const Result &result);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct Pane
    {
        QWidget *chip = nullptr;
        QWidget *page = nullptr;
        ui::OrvoButton *button = nullptr;
        ui::OrvoSpinner *spinner = nullptr;
        VerdictCard *card = nullptr;
        bool busy = false;
        std::optional<Result> result;
    };

    Pane &_pane(_Tool tool) { return _panes[size_t(tool)]; }
    const Pane &_pane(_Tool tool) const { return _panes[size_t(tool)]; }
    QCoro::Task<> _run(_Tool tool, QCoro::Task<Result> job);
    void _refresh(_Tool tool);
    void _updateMessageCount();
    QWidget *_intro();
    QWidget *_toolSelector();
    QWidget *_linkPanel();
    QWidget *_filePanel();
    QWidget *_messagePanel();
    QWidget *_toolPage(_Tool tool, QWidget *panel);

    ScannerService &_scanner;
    _Tool _tool = _Tool::link;
    std::array<Pane, 3> _panes;
    bool _picking = false;
    bool _messageCut = false;
    QLineEdit *_linkInput = nullptr;
    QPlainTextEdit *_messageInput = nullptr;
    QLabel *_messageCount = nullptr;
    QLabel *_fileName = nullptr;
};

} // namespace orvo::threat
