#include "app/ui/orvo_navigator.h"

#include <qcoro/qcorosignal.h>

namespace orvo::ui {

namespace {
QPointer<OrvoNavigator> rootNavigator;
}

OrvoNavigator *navigatorKey()
{
    return rootNavigator.data();
}

void setNavigatorKey(OrvoNavigator *navigator)
{
    rootNavigator = navigator;
}

OrvoNavigator::OrvoNavigator(QWidget *parent) : QStackedWidget(parent) {}

OrvoNavigator::~OrvoNavigator()
{
    // Resume every awaiting push before the pages go, so no coroutine is left suspended forever.
    while (pages.size() > 1) pop();
}

void OrvoNavigator::setRoot(QWidget *page)
{
    popToFirst();
    for (const Entry &entry : std::as_const(pages)) {
        if (entry.page) {
            removeWidget(entry.page);
            entry.page->deleteLater();
        }
    }
    pages.clear();
    pages.append({page, nextId++});
    addWidget(page);
    setCurrentWidget(page);
}

QCoro::Task<QVariant> OrvoNavigator::push(QWidget *page)
{
    QPointer<QWidget> pushed(page);
    pages.append({page, nextId++});
    addWidget(page);
    setCurrentWidget(page);
    page->setFocus();
    for (;;) {
        const auto [popped, result] = co_await qCoro(this, &OrvoNavigator::pageResult);
        if (popped == pushed.data() || !pushed) co_return result;
    }
}

bool OrvoNavigator::pop(const QVariant &result)
{
    if (pages.size() <= 1) return false;
    const Entry entry = pages.takeLast();
    if (!pages.isEmpty() && pages.last().page) setCurrentWidget(pages.last().page);
    if (entry.page) {
        removeWidget(entry.page);
        entry.page->hide();
        emit pageResult(entry.page, result);
        if (entry.page) entry.page->deleteLater();
    }
    return true;
}

void OrvoNavigator::popToFirst()
{
    while (pop()) {}
}

bool OrvoNavigator::popPage(QWidget *page, const QVariant &result)
{
    const auto found = std::find_if(pages.cbegin(), pages.cend(), [page](const Entry &e) { return e.page == page; });
    if (found == pages.cend() || found == pages.cbegin()) return false;
    while (top() != page) pop();
    return pop(result);
}

OrvoNavigator *OrvoNavigator::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<OrvoNavigator *>(const_cast<QWidget *>(w))) return navigator;
    }
    return navigatorKey();
}

} // namespace orvo::ui
