// SPDX-License-Identifier: Apache-2.0
// Fields held in memory: the window's settings and outputs without a window,
// for the command line and the tests. Starts with the window's initial texts.
//
// Every call locks one mutex, so it is safe from any thread and each call is
// one whole step.
#pragma once

#include <map>
#include <string>

#include "toolkit/fields.h"
#include "toolkit/mutex.h"

namespace xiti {

class InMemoryFields : public Fields {
 public:
  InMemoryFields();
  Text GetFieldText(std::string_view name) override;
  void SetFieldText(std::string_view name, std::string_view text) override;
  void AppendFieldTexts(std::string_view name, std::span<const std::string_view> texts) override;

 private:
  Mutex mu_;
  std::map<std::string, Text, std::less<>> texts_ XITI_GUARDED_BY(mu_);
};

}  // namespace xiti
