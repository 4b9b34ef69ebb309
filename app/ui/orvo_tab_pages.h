#pragma once
// Tab pages that stay alive while another tab is shown, so each keeps its scroll and state.

#include <QStackedWidget>

namespace orvo::ui {

class OrvoTabPages : public QStackedWidget
{
    Q_OBJECT
public:
    using QStackedWidget::QStackedWidget;

    int addTab(QWidget *page) { return addWidget(page); }
    void showTab(int index) { if (index >= 0 && index < count()) setCurrentIndex(index); }
};

} // namespace orvo::ui
