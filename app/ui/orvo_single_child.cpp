/*
 * Holds at most one widget inside an even margin. setChild replaces it and deletes the previous
 * one later; a null child leaves the holder empty.
 */
#include "app/ui/orvo_single_child.h"

#include <QVBoxLayout>

namespace orvo::ui {

OrvoSingleChild::OrvoSingleChild(int margin, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
}

void OrvoSingleChild::setChild(QWidget *child)
{
    if (content == child) return;
    if (content) {
        layout()->removeWidget(content);
        content->deleteLater();
    }
    content = child;
    if (child) layout()->addWidget(child);
}

} // namespace orvo::ui
