// SPDX-License-Identifier: Apache-2.0
#include "cli/commands.h"

#include "cli/cli_texts.h"

namespace xiti::cli {
namespace {

// Each table lists the options a command accepts; kValue means the next argument is taken as the
// option's value, and kFlag means the option stands alone.
constexpr CommandOption kBankOptions[] = {
    {"--bank", OptionArity::kValue},
    {"--encoding", OptionArity::kValue},
};
// --no-record and --data-dir appear in generate, mark and records alike, since all three can reach
// the sheet records.
constexpr CommandOption kGenerateOptions[] = {
    {"--bank", OptionArity::kValue},      {"--encoding", OptionArity::kValue},
    {"--out", OptionArity::kValue},       {"--key", OptionArity::kValue},
    {"--key-long", OptionArity::kValue},  {"--no-record", OptionArity::kFlag},
    {"--data-dir", OptionArity::kValue},  {"--print", OptionArity::kValue},
    {"--print-key", OptionArity::kValue},
};
constexpr CommandOption kMarkOptions[] = {
    {"--bank", OptionArity::kValue},      {"--encoding", OptionArity::kValue},
    {"--summary", OptionArity::kValue},   {"--item-stats", OptionArity::kValue},
    {"--responses", OptionArity::kValue}, {"--report", OptionArity::kValue},
    {"--void", OptionArity::kValue},      {"--penalty", OptionArity::kValue},
    {"--again", OptionArity::kFlag},      {"--dry-run", OptionArity::kFlag},
    {"--no-record", OptionArity::kFlag},  {"--data-dir", OptionArity::kValue},
    {"--answers", OptionArity::kValue},
};
// --all is a flag with no value; RunRecords rejects it together with tags.
constexpr CommandOption kRecordsOptions[] = {
    {"--all", OptionArity::kFlag},
    {"--data-dir", OptionArity::kValue},
};
constexpr CommandOption kConvertOptions[] = {
    {"--to", OptionArity::kValue},
    {"--from", OptionArity::kValue},
    {"-o", OptionArity::kValue},
    {"--encoding", OptionArity::kValue},
};
// One table serves both remove-dups and extract-dups.
constexpr CommandOption kDuplicateOptions[] = {
    {"-o", OptionArity::kValue},
};
constexpr CommandOption kCheckUpdateOptions[] = {
    {"--url", OptionArity::kValue},
    {"--download", OptionArity::kValue},
};

// The row order is the order `xiti --help` lists the commands; sample and formats accept no
// options, so their spans are empty.
constexpr Command kCommands[] = {
    {"bank", "bank [--bank FILE] [--encoding gbk|utf-8|auto]", texts::kHelpBank, kBankOptions,
     RunBank},
    {"convert",
     "convert FILE --to line|aiken|gift|moodle-xml|csv [--from FORMAT] [-o OUT] [--encoding E]",
     texts::kHelpConvert, kConvertOptions, RunConvert},
    {"sample", "sample", texts::kHelpSample, {}, RunSample},
    {"formats", "formats", texts::kHelpFormats, {}, RunFormats},
    {"generate",
     "generate [--bank FILE] [--encoding gbk|utf-8|auto] [--out DIR] [--key FILE.csv]\n"
     "       [--key-long FILE.csv] [--print FILE.html] [--print-key FILE.html] [--no-record]\n"
     "       [--data-dir DIR]",
     texts::kHelpGenerate, kGenerateOptions, RunGenerate},
    {"mark",
     "mark [--bank FILE] [--encoding gbk|utf-8|auto] [--summary FILE.csv] [--item-stats FILE.csv]\n"
     "       [--responses FILE.csv] [--report FILE.html] [--void LINE,...] [--penalty F]\n"
     "       [--again] [--dry-run] [--no-record] [--data-dir DIR] [--answers FILE.csv]\n"
     "       SHEET|FOLDER...",
     texts::kHelpMark, kMarkOptions, RunMark},
    {"records", "records list|remove [TAG...|--all] [--data-dir DIR]", texts::kHelpRecords,
     kRecordsOptions, RunRecords},
    {"remove-dups", "remove-dups [-o OUTPUT] FILE", texts::kHelpRemoveDups, kDuplicateOptions,
     RunRemoveDups},
    {"extract-dups", "extract-dups [-o OUTPUT] FILE", texts::kHelpExtractDups, kDuplicateOptions,
     RunExtractDups},
    {"check-update", "check-update [--url URL] [--download DIR]", texts::kHelpCheckUpdate,
     kCheckUpdateOptions, RunCheckUpdate},
};

}  // namespace

// Returns a span over the whole constant array, so callers see every row and can change none.
std::span<const Command> CommandTable() { return kCommands; }

// A linear scan with exact, case-sensitive comparison that returns the first match; "Mark" or
// "rec" gives null.
const Command* FindCommand(std::string_view name) {
  for (const Command& c : kCommands) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

}  // namespace xiti::cli
