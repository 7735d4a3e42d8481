// SPDX-License-Identifier: Apache-2.0
// A status too wide for the status field (a large count such as
// "结果数:1713762") shows only its start there; once the click that wrote it
// is done, the whole text follows as a line of its own in the text area.
//
// WholeStatusFields passes every call on to the window's fields and notes
// the last status written through it. Used by one click (its task or the
// window thread) at a time; ShowWholeStatus is called by that click when it
// is done.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "toolkit/fields.h"
#include "toolkit/text.h"

namespace xiti {

// Whether a status text (GBK) fits the window's status field whole; safe
// from any thread.
using StatusFits = std::function<bool(const Text& status)>;

class WholeStatusFields final : public Fields {
 public:
  WholeStatusFields(Fields& window, StatusFits fits) : window_(window), fits_(std::move(fits)) {}
  WholeStatusFields(const WholeStatusFields&) = delete;
  WholeStatusFields& operator=(const WholeStatusFields&) = delete;

  Text GetFieldText(std::string_view name) override { return window_.GetFieldText(name); }
  void SetFieldText(std::string_view name, std::string_view text) override;
  void AppendFieldTexts(std::string_view name, std::span<const std::string_view> texts) override {
    window_.AppendFieldTexts(name, texts);
  }

  // The click is done: when the status still shows the last text written
  // through these fields and it does not fit, the text area gets it whole
  // on a line of its own after what it holds.
  void ShowWholeStatus();

 private:
  Fields& window_;
  StatusFits fits_;
  std::optional<Text> written_;
};

}  // namespace xiti
