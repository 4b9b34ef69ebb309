#pragma once
// The frame the threat screens share: the page background with its tint, an optional title bar
// with a back control, and a scrolling column of limited width, centred.

#include <QColor>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace orvo::threat {

class ThreatPage : public QWidget
{
    Q_OBJECT
public:
    // An empty `title` leaves out the title bar (the page draws its own top).
    ThreatPage(const QString &title, bool backControl, const QColor &tint, int maxWidth, QWidget *parent);

    // Where the page puts its parts, top to bottom; a stretch at the end keeps them at the top.
    QVBoxLayout *column() const { return _column; }
    QScrollArea *scrollArea() const { return _scroll; }
    // The title bar's back control, or null when there is none.
    QWidget *backButton() const { return _back; }

    // A back control that closes the page on its navigator.
    static QWidget *makeBackButton(QWidget *page, QWidget *parent);

private:
    QVBoxLayout *_column = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_back = nullptr;
};

} // namespace orvo::threat
