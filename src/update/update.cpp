#include "update/update.h"

#include <cstdlib>

namespace xiti {

// Placeholders until the update lands.
UpdateSettings DefaultUpdateSettings() {
  UpdateSettings s;
  const char* url = std::getenv("XITI_RELEASE_URL");
  s.release_url = (url && *url) ? url : XITI_DEFAULT_RELEASE_URL;
  return s;
}

bool BeginUpdateClick() { return true; }

void CheckForUpdate(Fields& fields, Desktop&, ConnectionHost&, const UpdateSettings&) {
  fields.SetFieldText(field::提示编辑框, "not built yet");
}

}  // namespace xiti
