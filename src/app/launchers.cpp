#include "app/launchers.h"

#include <QPushButton>

#include "app/main_window.h"
#include "app/tasks.h"
#include "bank/bank.h"
#include "bank/displays.h"
#include "bank/presets.h"
#include "generate/sheets.h"
#include "linetools/duplicates.h"
#include "marking/marking.h"
#include "update/update.h"

namespace xiti {

void ConnectOperations(MainWindow& window, Fields& fields, Desktop& desktop, ConnectionHost& host) {
  Fields* f = &fields;
  Desktop* d = &desktop;
  ConnectionHost* h = &host;
  auto on_click = [&window](std::string_view name, auto handler) {
    if (QPushButton* button = window.Button(name)) {
      QObject::connect(button, &QPushButton::clicked, &window, handler);
    }
  };

  // On the window thread.
  on_click(control::导入题库, [f, d] { ImportBank(*f, *d); });
  on_click(control::样本按钮, [f, d] { ShowSample(*f, *d); });
  on_click(control::核对检查按钮, [f] { ShowRecognisedFormats(*f); });
  on_click(control::样式1, [f] { ApplyStylePreset(*f, 1); });
  on_click(control::样式2, [f] { ApplyStylePreset(*f, 2); });
  on_click(control::样式3, [f] { ApplyStylePreset(*f, 3); });
  on_click(control::生成习题, [f, d] { GenerateSheets(*f, *d); });

  // As background tasks, one per click.
  on_click(control::核对答案, [f, d] { StartTask([f, d] { MarkAnsweredSheet(*f, *d); }); });
  on_click(control::删除文本重复, [f, d] { StartTask([f, d] { RemoveDuplicateLines(*f, *d); }); });
  on_click(control::取出文本重复, [f, d] { StartTask([f, d] { ExtractDuplicateLines(*f, *d); }); });
  on_click(control::下载更新, [f, d, h] {
    if (BeginUpdateClick()) {
      StartTask([f, d, h] { CheckForUpdate(*f, *d, *h, DefaultUpdateSettings()); });
    }
  });
}

}  // namespace xiti
