// SPDX-License-Identifier: Apache-2.0
// A test program: the real windowed program with scripted dialogs. Once the
// window is up it starts tasks that wait in a dialog and in field calls, then
// closes the window the way the user would; the process must end at once with
// status 0. It prints its start folder first.
#include <QDir>
#include <QTimer>
#include <atomic>
#include <iostream>

#include "app/fake_dialog_runner.h"
#include "app/main_window.h"
#include "app/qt_desktop.h"
#include "app/qt_fields.h"
#include "app/run_window.h"
#include "app/tasks.h"

int main(int argc, char** argv) {
  xiti::testing::FakeDialogRunner* runner = nullptr;
  xiti::RunWindowProgram(
      argc, argv,
      [&runner](xiti::MainWindow&) {
        auto r = std::make_unique<xiti::testing::FakeDialogRunner>();
        r->SetAnswerAtOnce(false);  // dialogs of tasks stay open
        runner = r.get();
        return r;
      },
      [&runner](xiti::WindowProgram& program) {
        std::cout << "start folder: " << QDir::currentPath().toStdString() << std::endl;
        xiti::QtDesktop* desktop = &program.desktop;
        xiti::QtFields* fields = &program.fields;
        static std::atomic<int> field_calls{0};
        xiti::StartTask([desktop] { desktop->ChooseFile("p"); });
        for (int i = 0; i < 3; ++i) {
          xiti::StartTask([fields] {
            for (;;) {
              fields->AppendFieldText(xiti::field::样本编辑框, {"x"});
              fields->GetFieldText(xiti::field::题标编辑框);
              field_calls.fetch_add(1);
            }
          });
        }
        xiti::MainWindow* window = &program.window;
        auto* poll = new QTimer(window);
        QObject::connect(poll, &QTimer::timeout, window, [runner, window, poll] {
          if (runner->OpenCount() < 1 || field_calls.load() < 100) return;
          poll->stop();
          std::cout << "closing" << std::endl;
          window->close();
        });
        poll->start(5);
      });
}
