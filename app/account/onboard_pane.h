#pragma once
// One onboarding page: the glowing illustration with the page's icon, the title and the body,
// sized to the height it gets.

#include <QWidget>

namespace orvo::ui {
class OrvoLabel;
}

namespace orvo::account {

class _OnboardPane : public QWidget
{
    Q_OBJECT
public:
    _OnboardPane(const QString &title, const QString &body, QChar icon, QWidget *parent = nullptr);

    QString title() const;
    QString body() const;
    int illustrationSize() const { return art; }
    int titlePx() const { return titleSize; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();

    QChar icon;
    ui::OrvoLabel *titleLabel;
    ui::OrvoLabel *bodyLabel;
    int art = 168;
    int titleSize = 30;
    int gap = 34;
};

} // namespace orvo::account
