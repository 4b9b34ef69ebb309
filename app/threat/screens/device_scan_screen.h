#pragma once
// "Device scan": scans the Downloads folder, or a folder the user picks or drops, for known
// malware, with progress file by file, a way to stop, and a verdict card with the findings.

#include "app/threat/device_scan_result.h"
#include "app/threat/screens/threat_page.h"
#include "app/threat/screens/verdict_card.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;

namespace orvo::ui {
class OrvoButton;
}

namespace orvo::threat {

class DeviceScanService;
class MalwareDb;

class DeviceScanScreen : public ThreatPage
{
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 560;

    // `service` and `db` are for tests; the defaults are the process-wide ones.
    explicit DeviceScanScreen(bool embedded, QWidget *parent = nullptr, DeviceScanService *service = nullptr,
                              MalwareDb *db = nullptr);
    ~DeviceScanScreen() override;

    bool isScanning() const { return _scanning; }
    int done() const { return _done; }
    int total() const { return _total; }
    QString label() const { return _label; }
    const std::optional<DeviceScanResult> &result() const { return _result; }
    bool failed() const { return _failure; }

    ui::OrvoButton *scanButton() const { return _scanButton; }
    ui::OrvoButton *folderLink() const { return _folderLink; }
    ui::OrvoButton *cancelButton() const { return _cancelButton; }
    QWidget *progressCard() const { return _progressCard; }
    QWidget *hero() const { return _hero; }
    VerdictCard *resultCard() const { return _resultCard; }
    QLabel *progressTitle() const { return _progressTitle; }
    QLabel *progressText() const { return _progressText; }
    QLabel *currentFile() const { return _currentFile; }
    QProgressBar *progressBar() const { return _bar; }

    // The platform's Downloads folder when it exists (and is not the home folder itself).
    static std::optional<QString> _downloadsFolder();

    QCoro::Task<> _primaryScan();
    QCoro::Task<> _scanDownloads();
    QCoro::Task<> _scanFolder();
    QCoro::Task<> _scanPath(QString label, QString path);
    // Stops the running scan; the result then covers the files checked so far.
    void _cancel();

    struct CardContent
    {
        VerdictCard::Tone tone;
        QString title;
        QString text;
    };
    static CardContent _resultView(const DeviceScanResult &result);

protected:
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QCoro::Task<> _runScan(QString label, QString path);
    QCoro::Task<> _prepareDatabase();
    void _onProgress(int done, int total);
    void _onFile(const QString &path);
    void _refresh();
    QWidget *_intro();
    QWidget *_scanHero();
    QWidget *_progressPanel();

    DeviceScanService &_service;
    MalwareDb &_db;
    bool _started = false;
    bool _scanning = false;
    bool _picking = false;
    int _done = 0;
    int _total = 0;
    QString _label;
    std::optional<DeviceScanResult> _result;
    bool _failure = false;
    std::shared_ptr<bool> _stop;

    QWidget *_hero = nullptr;
    ui::OrvoButton *_scanButton = nullptr;
    ui::OrvoButton *_folderLink = nullptr;
    QWidget *_progressCard = nullptr;
    QLabel *_progressTitle = nullptr;
    QProgressBar *_bar = nullptr;
    QLabel *_progressText = nullptr;
    QLabel *_currentFile = nullptr;
    ui::OrvoButton *_cancelButton = nullptr;
    VerdictCard *_resultCard = nullptr;
};

} // namespace orvo::threat
