#pragma once
// The title row of a page: a back control when the page was pushed on its own, then the title.

#include <QWidget>

namespace orvo::breach {

class PageTitleBar : public QWidget
{
    Q_OBJECT
public:
    PageTitleBar(const QString &title, bool withBack, QWidget *parent = nullptr);

signals:
    void backRequested();
};

} // namespace orvo::breach
