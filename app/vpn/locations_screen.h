#pragma once
// The full-screen location picker the home screen opens: a search over both tables, the
// connectable locations and the coming-soon ones. Closes with the chosen Country, or with nothing.

#include "app/vpn/country.h"

#include <QVariant>
#include <QWidget>

#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace orvo::ui {
class OrvoPressable;
}

namespace orvo::vpn {

class LocationsScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 560;

    explicit LocationsScreen(QString selectedCode, QWidget *parent = nullptr);

    QString query() const { return _query; }
    QLineEdit *searchField() const { return _search; }

    // The search rule: case-insensitive substring of name, code, subtitle or any use-case tag.
    static bool _matches(const Country &country, const QString &query);

signals:
    // The chosen Country as a QVariant, or an invalid QVariant for "no result". A screen pushed on a
    // navigator is popped with the same value.
    void finished(const QVariant &result);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _setQuery(const QString &query);
    void _rebuild();
    void _close(const std::optional<Country> &country);

    QString selectedCode;
    QString _query;
    QLineEdit *_search = nullptr;
    orvo::ui::OrvoPressable *_clear = nullptr;
    QWidget *_body = nullptr;
    QVBoxLayout *_bodyLayout = nullptr;
    bool _closed = false;
};

} // namespace orvo::vpn

Q_DECLARE_METATYPE(orvo::vpn::Country)
