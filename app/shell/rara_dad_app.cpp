/*
 * Builds the application's root widget: a page-coloured background filled by one navigator,
 * registered as the navigator key, whose first page is an AuthGate.
 */
#include "app/shell/rara_dad_app.h"

#include "app/shell/auth_gate.h"
#include "app/ui/orvo_navigator.h"
#include "app/ui/orvo_theme.h"

#include <QVBoxLayout>

namespace orvo::shell {

RaraDadApp::RaraDadApp(QWidget *parent) : QWidget(parent), root(new ui::OrvoNavigator(this))
{
    setObjectName(QStringLiteral("RaraDadApp"));
    setAccessibleName(QString::fromLatin1(kTitle));
    setMinimumSize(360, 560);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ui::orvoTheme().pageBackground);
    setPalette(palette);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);
    ui::setNavigatorKey(root);
    root->setRoot(new AuthGate);
}

RaraDadApp::~RaraDadApp()
{
    // Clears the key only if it still points at this navigator, leaving alone any newer one
    // registered since.
    if (ui::navigatorKey() == root) ui::setNavigatorKey(nullptr);
}

} // namespace orvo::shell
