/*
 * Sets the application name, the desktop file name and the window icon. The icon is looked up in
 * the theme under the desktop name and falls back to the built-in PNGs in six sizes, from 16 to
 * 256 pixels.
 */
#include "application_identity.h"

#include <QApplication>
#include <QIcon>

namespace vk::app {

void setApplicationIdentity()
{
    QApplication::setApplicationName(QStringLiteral("Veskaro"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tn.veskaro.Veskaro"));
    QIcon own;
    for (int size : {16, 32, 48, 64, 128, 256})
        own.addFile(QStringLiteral(":/icons/veskaro-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tn.veskaro.Veskaro"), own));
}

} // namespace vk::app
