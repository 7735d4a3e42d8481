// SPDX-License-Identifier: Apache-2.0
#include "toolkit/memory_fields.h"

namespace xiti {

// Filled without the mutex, because no other call can reach the object before its constructor
// returns.
InMemoryFields::InMemoryFields() {
  for (const FieldDefault& d : FieldDefaults()) {
    texts_[std::string(d.name)] = InitialFieldText(d.name);
  }
}

Text InMemoryFields::GetFieldText(std::string_view name) {
  MutexLock lock(&mu_);
  // find with a string_view works through std::less<>, and an unknown name yields an empty Text
  // without adding an entry.
  auto it = texts_.find(name);
  return it == texts_.end() ? Text() : it->second;
}

void InMemoryFields::SetFieldText(std::string_view name, std::string_view text) {
  MutexLock lock(&mu_);
  texts_[std::string(name)] = Text(text);
}

void InMemoryFields::AppendFieldTexts(std::string_view name,
                                      std::span<const std::string_view> texts) {
  MutexLock lock(&mu_);
  // Adds an empty field for an unknown name, then appends the pieces in order under one lock; "ab"
  // with {"c","d"} becomes "abcd".
  Text& t = texts_[std::string(name)];
  for (std::string_view piece : texts) t.append(piece);
}

}  // namespace xiti
