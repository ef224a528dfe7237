// The yardstick of the start-up benchmark: a bare Qt window of the main window's size, started
// and shown the way the station shows its main window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow w;
  w.setWindowTitle(QStringLiteral("Bare Qt window"));
  w.resize(763, 272);
  w.show();
  return app.exec();
}
