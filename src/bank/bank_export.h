// SPDX-License-Identifier: Apache-2.0
// Writing questions in the shapes other programs read: the bank's own line
// format, Aiken, GIFT, Moodle XML (as Moodle exports multiple choice) and
// CSV. Every export but the line format is UTF-8 with CR LF line ends (CSV
// with a byte-order mark). A text that the target cannot hold exactly is
// refused, naming the question; nothing is ever changed to fit.
//
// Pure functions; safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bank/bank_formats.h"
#include "toolkit/encoding.h"

namespace xiti {

enum class ExportFormat { kLine, kAiken, kGift, kMoodleXml, kCsv };

// "line", "aiken", "gift", "moodle-xml", "csv".
std::optional<ExportFormat> ExportFormatNamed(std::string_view name);
// Every name in order, apart by between, the last by last (see
// BankFormatNames): "line|aiken|gift|moodle-xml|csv".
std::string ExportFormatNames(std::string_view between, std::string_view last);

struct ExportOptions {
  Text separator = "//";                    // for the line format
  Encoding line_encoding = Encoding::kGbk;  // for the line format: GBK or UTF-8
};

struct Exported {
  std::string bytes;
  // The question (1-based, in order) the target cannot hold, 0 when all
  // were written.
  size_t refused = 0;
  std::string reason;
};

Exported ExportBank(const std::vector<ReadQuestion>& questions, ExportFormat format,
                    const ExportOptions& options);

}  // namespace xiti
