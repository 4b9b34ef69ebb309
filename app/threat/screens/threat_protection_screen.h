#pragma once
// "Threat Protection": the hub of threat detection. Shows whether the account's threat blocking is
// on and whether it is protecting (that needs the VPN), turns it on or off, explains what it
// blocks and leads to the scanner and the device scan.

#include "app/vpn/tunnel_stage.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QVariantAnimation;

namespace orvo::threat {

class ThreatPage;

class ThreatProtectionScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 620;

    struct Status
    {
        QString text;
        QColor color;
        QChar glyph;
    };

    explicit ThreatProtectionScreen(bool embedded, QWidget *parent = nullptr);

    vpn::TunnelStage stage() const { return _stage; }
    std::optional<bool> enabled() const { return _enabled; }
    bool isSaving() const { return _saving; }
    Status status() const { return _status(_enabled, _stage); }
    static Status _status(std::optional<bool> enabled, vpn::TunnelStage stage);

    QVariantAnimation *glowAnimation() const { return _glowCtrl; }
    QWidget *primaryCta() const;
    QWidget *backButton() const { return _back; }
    QWidget *scannerCard() const { return _scannerCard; }
    QWidget *deviceScanCard() const { return _deviceScanCard; }
    QLabel *statusLabel() const;
    // "Turn off" or "Turn on".
    QString ctaLabel() const;

    QCoro::Task<> _loadEnabled();
    QCoro::Task<> _toggle();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QCoro::Task<> _loadStage();
    QCoro::Task<> _open(QWidget *page);
    void _refresh();
    QWidget *_whatWeBlockPanel();
    QWidget *_toolCard(QChar glyph, const QString &title, const QString &subtitle, const QString &name);

    vpn::TunnelStage _stage = vpn::TunnelStage::disconnected;
    std::optional<bool> _enabled;
    bool _saving = false;
    bool _subscribed = false;
    quint64 _loads = 0;
    ThreatPage *_page;
    QVariantAnimation *_glowCtrl;
    class HeroShield *_shield = nullptr;
    class StatusPill *_pill = nullptr;
    class CtaButton *_cta = nullptr;
    QWidget *_back = nullptr;
    QWidget *_scannerCard = nullptr;
    QWidget *_deviceScanCard = nullptr;
};

} // namespace orvo::threat
