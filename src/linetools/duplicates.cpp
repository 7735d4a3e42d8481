#include "linetools/duplicates.h"

namespace xiti {

// Placeholders until the line tools land.
void RemoveDuplicateLines(Fields& fields, Desktop&) {
  fields.SetFieldText(field::提示编辑框, "not built yet");
}
void ExtractDuplicateLines(Fields& fields, Desktop&) {
  fields.SetFieldText(field::提示编辑框, "not built yet");
}

}  // namespace xiti
