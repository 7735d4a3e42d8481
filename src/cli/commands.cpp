// SPDX-License-Identifier: Apache-2.0
#include "cli/commands.h"

// Where the user's data folder is, as the help names it.
#ifdef _WIN32
#define XITI_DATA_FOLDER_HELP "(%XITI_DATA_DIR% or %APPDATA%\\xiti)"
#else
#define XITI_DATA_FOLDER_HELP "($XITI_DATA_DIR, $XDG_DATA_HOME/xiti or ~/.local/share/xiti)"
#endif

namespace xiti::cli {
namespace {

constexpr CommandOption kBankOptions[] = {
    {"--bank", OptionArity::kValue},
    {"--encoding", OptionArity::kValue},
};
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
constexpr CommandOption kDuplicateOptions[] = {
    {"-o", OptionArity::kValue},
};
constexpr CommandOption kCheckUpdateOptions[] = {
    {"--url", OptionArity::kValue},
    {"--download", OptionArity::kValue},
};

constexpr Command kCommands[] = {
    {"bank", "bank [--bank FILE] [--encoding gbk|utf-8|auto]",
     "import and check a bank (the built-in one without --bank); exit 1 when it is invalid\n"
     "      or FILE is missing, unreadable or empty (never replaced by the built-in bank)",
     kBankOptions, RunBank},
    {"convert",
     "convert FILE --to line|aiken|gift|moodle-xml|csv [--from FORMAT] [-o OUT] [--encoding E]",
     "a bank (line, aiken, gift, textbook or csv; found by its content or --from)\n"
     "      written in another format, to OUT (a new file) or the terminal (no -o, or -o -);\n"
     "      exit 1 when a question was skipped; --encoding utf-8 writes the line format in\n"
     "      UTF-8",
     kConvertOptions, RunConvert},
    {"sample",
     "sample",
     "show how a bank line must be laid out under the settings, with a shuffled example",
     {},
     RunSample},
    {"formats",
     "formats",
     "show the answer layout that marking recognises under the settings",
     {},
     RunFormats},
    {"generate",
     "generate [--bank FILE] [--encoding gbk|utf-8|auto] [--out DIR] [--key FILE.csv]\n"
     "       [--key-long FILE.csv] [--print FILE.html] [--print-key FILE.html] [--no-record]\n"
     "       [--data-dir DIR]",
     "write shuffled sheets \"打乱的习题[n].txt\" from the built-in bank or FILE into DIR or the\n"
     "      current folder, printing each sheet's path; every question of the bank unless\n"
     "      --questions is given. --encoding: how FILE is read (default gbk; auto takes a\n"
     "      UTF-8 file as UTF-8); the sheets are GBK unless it is utf-8. What each sheet\n"
     "      asks is recorded in the user's data folder (or DIR) for marking, unless\n"
     "      --no-record or XITI_NO_RECORDS=1. --key writes the answer key, a row per\n"
     "      sheet; --key-long a row per question. --print writes every sheet of the run\n"
     "      into one HTML page for printing on A4 (a page per sheet, its code printed large,\n"
     "      an answer grid); --print-key a printable key booklet. The keys are never\n"
     "      written into the sheets' folder, which the pupils get; \"-\" is standard output",
     kGenerateOptions, RunGenerate},
    {"mark",
     "mark [--bank FILE] [--encoding gbk|utf-8|auto] [--summary FILE.csv] [--item-stats FILE.csv]\n"
     "       [--responses FILE.csv] [--report FILE.html] [--void LINE,...] [--penalty F]\n"
     "       [--again] [--dry-run] [--no-record] [--data-dir DIR] [--answers FILE.csv]\n"
     "       SHEET|FOLDER...",
     "mark answered sheets against the built-in bank or FILE: the report goes in front of\n"
     "      each sheet, which is renamed \"已批阅\" + its name. A FOLDER means its .txt sheets\n"
     "      not marked yet, in name order. A class's test figures (mean, SD, KR-20, ...) are\n"
     "      printed. --summary writes a row per sheet (counts, score, the bank option chosen\n"
     "      for each question), --item-stats a row per bank question (facility,\n"
     "      discrimination, options chosen, flags), --responses a row per sheet and\n"
     "      question: CSV files for a spreadsheet; --report the class report as one HTML\n"
     "      page. --encoding: how the bank and the sheets are read (default gbk; auto takes\n"
     "      UTF-8 files as UTF-8); a UTF-8 sheet keeps UTF-8.\n"
     "      A sheet whose generation was recorded is marked against its record: deleted\n"
     "      questions count as unanswered, the right code comes from the record and the bank.\n"
     "      --void: bank lines counted for nobody; --penalty F: F of a point (0 to 1) off per\n"
     "      wrong answer (not blank or invalid). --again: replace the report of sheets marked\n"
     "      before, keeping their name; --dry-run: print old and new results, touch no sheet.\n"
     "      --answers: answers typed from paper, rows \"name,sheet code,answers\" (one code per\n"
     "      question, a blank, - or _ for none), each marked against its sheet's record.\n"
     "      Exit 1 when a sheet is missing, not recognised or cannot be written, or a row\n"
     "      of --answers cannot be marked",
     kMarkOptions, RunMark},
    {"records", "records list|remove [TAG...|--all] [--data-dir DIR]",
     "the sheet records kept for marking, one per generation run, in the user's data folder\n"
     "      " XITI_DATA_FOLDER_HELP " or DIR: list them,\n"
     "      or remove the runs TAG... (or all of them)",
     kRecordsOptions, RunRecords},
    {"remove-dups", "remove-dups [-o OUTPUT] FILE",
     "one copy of every distinct non-empty line of FILE (lines end with CR LF, LF or CR), "
     "sorted by bytes, each written with CR LF; written to a new file in the temp folder, or to "
     "OUTPUT, which must not exist (\"-\": standard output)",
     kDuplicateOptions, RunRemoveDups},
    {"extract-dups", "extract-dups [-o OUTPUT] FILE",
     "every copy of each non-empty line found more than once in FILE, sorted by bytes; "
     "written to a new file in the temp folder, or to OUTPUT, which must not exist (\"-\": "
     "standard output)",
     kDuplicateOptions, RunExtractDups},
    {"check-update", "check-update [--url URL] [--download DIR]",
     "read the release page; download a newer package into DIR (default: the desktop folder)",
     kCheckUpdateOptions, RunCheckUpdate},
};

}  // namespace

std::span<const Command> CommandTable() { return kCommands; }

const Command* FindCommand(std::string_view name) {
  for (const Command& c : kCommands) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

}  // namespace xiti::cli
