#pragma once
// The root page stack: push a page and await the value it is popped with, pop, pop back to the
// first page. The page below stays alive (and keeps its state) while another is on top.

#include <QList>
#include <QPointer>

#include <memory>
#include <QStackedWidget>
#include <QVariant>

#include <qcoro/qcorotask.h>

namespace orvo::ui {

class OrvoPushOutcome;

class OrvoNavigator : public QStackedWidget
{
    Q_OBJECT
public:
    explicit OrvoNavigator(QWidget *parent = nullptr);
    ~OrvoNavigator() override;

    // Makes `page` the only page (the navigator owns it).
    void setRoot(QWidget *page);
    // Shows `page` on top and resumes with the value it is popped with (an invalid QVariant when
    // it is dismissed without one, or the navigator goes away). Check your own QPointer after.
    QCoro::Task<QVariant> push(QWidget *page);
    // Removes the top page (never the first) and hands it `result`; false when nothing to pop.
    bool pop(const QVariant &result = {});
    // Pops until only the first page remains.
    void popToFirst();
    // Pops the page `page` wherever it is in the stack, with the pages above it.
    bool popPage(QWidget *page, const QVariant &result = {});

    int depth() const { return int(pages.size()); }
    QWidget *top() const { return pages.isEmpty() ? nullptr : pages.last().page.data(); }
    // The navigator that holds `widget`, or the root one.
    static OrvoNavigator *of(const QWidget *widget);

signals:
    void pageResult(QWidget *page, const QVariant &result);

private:
    struct Entry
    {
        QPointer<QWidget> page;
        quint64 id;
        std::shared_ptr<OrvoPushOutcome> outcome; // none for the first page
    };
    QList<Entry> pages;
    quint64 nextId = 1;
};

// The root navigator's key, for code without a page of its own (set by the application root).
OrvoNavigator *navigatorKey();
void setNavigatorKey(OrvoNavigator *navigator);

} // namespace orvo::ui
