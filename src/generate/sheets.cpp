#include "generate/sheets.h"

#include "toolkit/codec.h"

namespace xiti {

// Placeholder until the sheet writer lands.
void GenerateSheets(Fields& fields, Desktop&) {
  fields.SetFieldText(field::提示编辑框, "not built yet");
}

}  // namespace xiti
