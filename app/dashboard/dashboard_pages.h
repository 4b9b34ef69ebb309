#pragma once
// The pages the dashboard opens, built in one place.

#include <QWidget>

#include <functional>
#include <optional>

namespace orvo::dashboard::pages {

QWidget *threatProtection(bool embedded);
QWidget *deviceScan(bool embedded);
QWidget *security(bool embedded, std::function<void()> onAssetsChanged);
QWidget *profile(bool embedded);
QWidget *settings();
QWidget *products(std::optional<bool> threatEnabled, bool threatActive, std::function<void()> onRefresh);

} // namespace orvo::dashboard::pages
