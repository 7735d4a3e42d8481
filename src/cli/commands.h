// SPDX-License-Identifier: Apache-2.0
// The table of commands: every command of `xiti`, its synopsis, its one-line
// help and the function that runs it. Adding a command means adding its
// function (in its own cmd_*.cpp) and one row to the table in commands.cpp.
//
// The table is a constant; it may be read from any thread.
#pragma once

#include <span>
#include <string_view>

#include "cli/cli.h"
#include "cli/cli_texts.h"

namespace xiti::cli {

// Whether an option of a command is followed by a value.
enum class OptionArity { kFlag, kValue };

struct CommandOption {
  std::string_view name;  // with its dashes: "--bank", "-o"
  OptionArity arity;
};

struct Command {
  std::string_view name;
  std::string_view synopsis;  // "mark [--bank FILE] SHEET..."
  CliText description;        // what it does; may run over several indented lines
  std::span<const CommandOption> options;
  int (*run)(Invocation&);
};

// Every command, in the order `xiti --help` lists them.
std::span<const Command> CommandTable();
// The command of that name, or null.
const Command* FindCommand(std::string_view name);

// The functions behind the table.
int RunBank(Invocation& inv);
int RunConvert(Invocation& inv);
int RunSample(Invocation& inv);
int RunFormats(Invocation& inv);
int RunGenerate(Invocation& inv);
int RunMark(Invocation& inv);
int RunRecords(Invocation& inv);
int RunRemoveDups(Invocation& inv);
int RunExtractDups(Invocation& inv);
int RunCheckUpdate(Invocation& inv);

}  // namespace xiti::cli
