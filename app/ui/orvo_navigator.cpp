/*
 * A page stack on QStackedWidget. Each entry pairs a page with an id and, for pushed pages, a
 * shared OrvoPushOutcome that the awaiting push() resumes on. pop() shows the page below, reports
 * the result through pageResult, deletes the popped page later and settles its outcome.
 * popToFirst, popPage and the destructor are loops over pop(). A file-scope QPointer holds the
 * root navigator that of() falls back on.
 */
#include "app/ui/orvo_navigator.h"

#include "app/ui/orvo_push_outcome.h"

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
    while (pages.size() > 1)
        pop();
}

void OrvoNavigator::setRoot(QWidget *page)
{
    // Popping first settles every pushed page's awaiter before the stack is replaced.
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
    // Kept alive by this frame until the awaiter has resumed, whatever happens to the navigator.
    const auto outcome = std::make_shared<OrvoPushOutcome>();
    pages.append({page, nextId++, outcome});
    addWidget(page);
    setCurrentWidget(page);
    page->setFocus();
    const QVariant result = co_await qCoro(outcome.get(), &OrvoPushOutcome::settled);
    co_return result;
}

bool OrvoNavigator::pop(const QVariant &result)
{
    // The first page is never popped, so at depth 1 this returns false.
    if (pages.size() <= 1) return false;
    const Entry entry = pages.takeLast();
    if (!pages.isEmpty() && pages.last().page) setCurrentWidget(pages.last().page);
    if (entry.page) {
        removeWidget(entry.page);
        entry.page->hide();
        emit pageResult(entry.page, result);
        // The page is checked again because a slot on pageResult may have deleted it.
        if (entry.page) entry.page->deleteLater();
    }
    if (entry.outcome) entry.outcome->settle(result);
    return true;
}

void OrvoNavigator::popToFirst()
{
    while (pop()) {
    }
}

bool OrvoNavigator::popPage(QWidget *page, const QVariant &result)
{
    const auto found = std::find_if(pages.cbegin(), pages.cend(), [page](const Entry &e) { return e.page == page; });
    // An unknown page, or the first page, pops nothing.
    if (found == pages.cend() || found == pages.cbegin()) return false;
    while (top() != page)
        pop();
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
