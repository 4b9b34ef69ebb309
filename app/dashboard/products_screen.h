#pragma once
// Everything the product offers: the two security products with their live state and a way in,
// and the features announced for later. Loads nothing itself.

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvo::dashboard {

class _ProductRow;

class ProductsScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 620;
    static inline const QString kComingSoonMessage = QStringLiteral("Coming soon \u2014 we'll email you when it lands.");

    ProductsScreen(bool embedded, std::optional<bool> threatEnabled, bool threatActive, std::function<void()> onRefresh,
                   QWidget *parent = nullptr);

    // The home screen hands in new values when its flags change.
    void setState(std::optional<bool> threatEnabled, bool threatActive);

    _ProductRow *threatRow() const { return threat; }
    _ProductRow *darkWebRow() const { return darkWeb; }
    QList<_ProductRow *> comingSoonRows() const { return soonRows; }

    QCoro::Task<> _openThreat();
    QCoro::Task<> _openDarkWeb();
    void _comingSoonTap();

private:
    QCoro::Task<> _openPage(QWidget *page);

    std::function<void()> onRefresh;
    _ProductRow *threat;
    _ProductRow *darkWeb;
    QList<_ProductRow *> soonRows;
    bool opening = false;
};

} // namespace orvo::dashboard
