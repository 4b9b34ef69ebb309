#pragma once
// A modal sheet that rises from the bottom of the window with the caller's content; the content
// closes it with a value through done().

#include "app/ui/orvo_modal.h"

class QVBoxLayout;

namespace orvo::ui {

class OrvoBottomSheet : public OrvoModal
{
    Q_OBJECT
public:
    explicit OrvoBottomSheet(QWidget *context, int maxWidth = 560);

    // The sheet's content column (a drag handle sits above it).
    QVBoxLayout *content() const { return column; }
    QWidget *contentParent() const { return panel(); }

protected:
    QRect panelGeometry() const override;
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *column;
    int maxWidth;
};

} // namespace orvo::ui
