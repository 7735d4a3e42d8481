// SPDX-License-Identifier: Apache-2.0
#include "app/run_window.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/dialog_runner.h"
#include "app/launchers.h"
#include "app/main_window.h"
#include "app/qt_connection_host.h"
#include "app/qt_desktop.h"
#include "app/qt_fields.h"
#include "app/startup.h"
#include "app/translations.h"
#include "bank/bank.h"

namespace xiti {

int RunWindow(int argc, char** argv) {
  RunWindowProgram(
      argc, argv, [](MainWindow& window) { return std::make_unique<QtDialogRunner>(&window); },
      nullptr);
}

void RunWindowProgram(int argc, char** argv,
                      const std::function<std::unique_ptr<DialogRunner>(MainWindow&)>& make_runner,
                      const std::function<void(WindowProgram&)>& on_shown) {
  QApplication app(argc, argv);
  QApplication::setWindowIcon(AppIcon());
  // Closing the main window ends the program, also while a task's dialog
  // (a window of its own) is still open.
  QApplication::setQuitOnLastWindowClosed(false);
  InstallChineseQtTranslations();
  EnterStartFolder();
  ReplaceBank(nullptr);  // no bank until the first import

  MainWindow window;
  QtFields fields(window);
  std::unique_ptr<DialogRunner> runner = make_runner(window);
  QtDesktop desktop(*runner);
  QtConnectionHost host;
  ConnectOperations(window, fields, desktop, host);
  QObject::connect(&window, &MainWindow::Closed, &app, &QCoreApplication::quit);
  window.show();
  WindowProgram program{window, fields, desktop};
  if (on_shown) on_shown(program);
  app.exec();

  // Tasks may still run, or wait in a field call or a dialog: they are not
  // waited for, and nothing is destroyed under them; they end with the
  // process, here.
  ReleaseGlobals();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace xiti
