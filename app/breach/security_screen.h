#pragma once
// The breach monitoring screen, "Dark Web Monitor": the monitoring status, the password checker,
// the monitored addresses with a row to add one, and one card per breach found. Shown as a tab of
// the home screen (embedded, with a callback that refreshes the home screen's own summary) or
// pushed on its own (with a back control).

#include "app/backend/dwm_summary.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace orvo::ui {
class OrvoButton;
class OrvoGlass;
} // namespace orvo::ui

namespace orvo::breach {

class AddEmailRow;
class StatusHeader;
class _PasswordCheckerTile;

class SecurityScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 520;

    explicit SecurityScreen(bool embedded, std::function<void()> onAssetsChanged = {}, QWidget *parent = nullptr);

    bool embedded() const { return _embedded; }
    bool loading() const { return _loading; }
    // A load is under way (the first one, a Retry or the reload after an add).
    bool loadInFlight() const { return _loadInFlight; }
    const std::optional<QString> &loadError() const { return _loadError; }
    const std::optional<backend::DwmSummary> &summary() const { return _summary; }
    bool adding() const { return _adding; }
    // The add-address flow runs: its sheet is open or its request and reload are under way.
    bool addFlowRunning() const { return _addFlow; }
    // The summary's assets of kind "email", in the order received.
    QList<backend::DwmAsset> emails() const;

    StatusHeader *statusHeader() const { return _header; }
    _PasswordCheckerTile *passwordTile() const { return _tile; }

    // Reads the summary again; an answer older than the newest load is dropped.
    QCoro::Task<> _load();
    // The add-address flow: the sheet, the request, the reload and the notice.
    QCoro::Task<> _addEmail();

signals:
    // After every change of what the screen shows.
    void stateChanged();

private:
    void _render();
    void _renderEmailCard();
    void _renderBreaches();
    void _setAdding(bool adding);

    bool _embedded;
    std::function<void()> _onAssetsChanged;

    std::optional<backend::DwmSummary> _summary;
    bool _loading = true;
    std::optional<QString> _loadError;
    bool _adding = false;
    bool _addFlow = false;
    bool _loadInFlight = false;
    quint64 _loadTicket = 0;

    StatusHeader *_header;
    _PasswordCheckerTile *_tile;
    ui::OrvoGlass *_emailCard;
    QWidget *_breachSection;
    QVBoxLayout *_breachLayout;
    AddEmailRow *_addRow = nullptr;
    ui::OrvoButton *_retry = nullptr;
};

} // namespace orvo::breach
