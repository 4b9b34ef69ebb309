#pragma once
// One monitored address on the security screen: envelope, the address cut to one line, and
// whether it was found in a breach.

#include "app/backend/dwm_asset.h"

#include <QWidget>

namespace orvo::breach {

class EmailRow : public QWidget
{
    Q_OBJECT
public:
    explicit EmailRow(const backend::DwmAsset &asset, QWidget *parent = nullptr);

    // The status line for an asset's status: only "leaked" and "clean" have their own.
    static QString statusText(const QString &status);
};

} // namespace orvo::breach
