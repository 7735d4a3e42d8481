#include "marking/marking.h"

namespace xiti {

// Placeholder until marking lands.
void MarkAnsweredSheet(Fields& fields, Desktop&) {
  fields.SetFieldText(field::提示编辑框, "not built yet");
}

}  // namespace xiti
