// The yardstick for the journey's launch figure: an empty Qt window of the application's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("jy-bare-window"));
    window.setGeometry(10, 10, 1280, 720);
    window.show();
    return application.exec();
}
