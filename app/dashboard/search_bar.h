#pragma once
// A rounded box with a search icon and a hint. The narrow home page's opens the location
// picker; the server column's is a static box that takes no input.

#include "app/ui/orvo_pressable.h"

namespace orvo::dashboard {

class SearchBar : public ui::OrvoPressable
{
    Q_OBJECT
public:
    SearchBar(const QString &hint, bool interactive, QWidget *parent = nullptr);
    QString hint() const { return text(); }
    bool interactive() const { return _interactive; }
    QSize sizeHint() const override { return {320, 46}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _interactive;
};

} // namespace orvo::dashboard
