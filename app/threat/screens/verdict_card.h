#pragma once
// The one result card of the threat screens: a badge with the tone's icon, the title in the tone's
// colour, a grey text and dotted lines below; a line may carry a file path and an action.

#include "app/threat/scan_verdict.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace orvo::threat {

class VerdictCard : public QWidget
{
    Q_OBJECT
public:
    // The verdicts, plus an amber warning for a check that could not run at all.
    enum class Tone { clean, suspicious, malicious, unknown, warning };

    struct Bullet
    {
        QString text;
        QString path;                  // shown under the text, shortened in the middle when too long
        QString actionLabel;           // a small link-styled action after the path
        std::function<void()> action;
    };

    explicit VerdictCard(QWidget *parent = nullptr);

    void setContent(Tone tone, const QString &title, const QString &text, const QList<Bullet> &bullets = {});

    static Tone toneOf(ScanVerdict verdict);
    static QColor colorOf(Tone tone);
    static QChar glyphOf(Tone tone);

    Tone tone() const { return _tone; }
    QString title() const;
    QString text() const;
    QStringList bulletTexts() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Tone _tone = Tone::unknown;
    class VerdictBadge *_badge;
    QLabel *_title;
    QLabel *_text;
    QWidget *_bullets;
    QVBoxLayout *_bulletsLayout;
    QStringList _bulletTexts;
};

} // namespace orvo::threat
