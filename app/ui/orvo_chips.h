#pragma once
// Short texts as small rounded labels that wrap onto further lines (use-case tags, leaked data kinds).

#include <QColor>
#include <QStringList>
#include <QWidget>

namespace orvo::ui {

class OrvoChips : public QWidget
{
    Q_OBJECT
public:
    OrvoChips(QStringList texts, QColor fill, QColor textColor, QWidget *parent = nullptr);

    QStringList texts() const { return chips; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layoutChips(width).second; }
    QSize sizeHint() const override { return {200, layoutChips(200).second}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int kPadX = 8, kHeight = 20, kGap = 6;

    QFont chipFont() const;
    std::pair<QList<QRectF>, int> layoutChips(int width) const;

    QStringList chips;
    QColor fill;
    QColor textColor;
};

} // namespace orvo::ui
