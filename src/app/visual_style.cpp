// SPDX-License-Identifier: Apache-2.0
#include "app/visual_style.h"

#include <QWidget>

namespace xiti {
namespace {

// The shapes shared by the three schemes: one-pixel flat borders, edit boxes
// with a darker top and left edge (a flat hint of a sunken box), no padding
// so that captions fit the small fixed controls. A style sheet replaces the
// palette of what it draws, so the main window's edit boxes get their own
// colours here again (yellow on black, the text area black on white); edit
// boxes of dialogs keep the usual colours.
#define XITI_EDIT_RULES                                                              \
  "QLineEdit, QPlainTextEdit, QTextEdit {"                                           \
  " border: 1px solid; border-top-color: #6b6b6b; border-left-color: #6b6b6b;"       \
  " border-bottom-color: #c8c8c8; border-right-color: #c8c8c8; padding: 0px; }"      \
  "xiti--MainWindow > QLineEdit { color: #ffff00; background-color: #000000; }"      \
  "xiti--MainWindow > QPlainTextEdit { color: #000000; background-color: #ffffff; }" \
  "QComboBox, QAbstractSpinBox { border: 1px solid #7a7a7a; padding: 0px 2px; }"     \
  "QGroupBox { border: 1px solid #7a7a7a; margin-top: 8px; }"                        \
  "QGroupBox::title { subcontrol-origin: margin; left: 6px; }"                       \
  "QCheckBox, QRadioButton { spacing: 4px; }"

#define XITI_BUTTON_RULES(face, hover, pressed, edge)     \
  "QPushButton { color: #000000; background-color: " face \
  ";"                                                     \
  " border: 1px solid " edge                              \
  "; padding: 0px; }"                                     \
  "QPushButton:hover { background-color: " hover          \
  "; }"                                                   \
  "QPushButton:pressed { background-color: " pressed      \
  "; }"                                                   \
  "QPushButton:focus { border-color: #2f6fc4; }"

constexpr const char* kSchemes[] = {
    XITI_EDIT_RULES XITI_BUTTON_RULES("#dfe6ee", "#eef3f8", "#c5d0dc", "#7f8c99"),
    XITI_EDIT_RULES XITI_BUTTON_RULES("#e9e4d8", "#f5f1e8", "#d3ccbb", "#8f8878"),
    XITI_EDIT_RULES XITI_BUTTON_RULES("#ececec", "#f9f9f9", "#d2d2d2", "#7a7a7a"),
};

#undef XITI_EDIT_RULES
#undef XITI_BUTTON_RULES

}  // namespace

const char* VisualStyleSheet(int scheme) {
  if (scheme < 1 || scheme > 3) return "";
  return kSchemes[scheme - 1];
}

void ApplyVisualStyle(QWidget* root, int scheme) {
  if (!root) return;
  root->setStyleSheet(QString::fromLatin1(VisualStyleSheet(scheme)));
}

}  // namespace xiti
