// The bank of the sheet commands (generate, mark): the file named by --bank,
// or the built-in bank without it, loaded and validated as the window's
// import does. Main thread only, like every command.
#pragma once

#include <optional>
#include <string>

#include "bank/bank.h"
#include "cli/cli.h"
#include "toolkit/codec.h"
#include "toolkit/files.h"

namespace xiti::cli {

// Loads the bank into the current bank. Gives false after a message on err
// when the file is missing, unreadable or empty (a command line never falls
// back to the built-in bank behind the user's back) or when the bank does
// not split under the settings (the validation's report is printed).
// The file is read in place; the current folder stays where it is.
inline bool LoadCommandBank(Invocation& inv) {
  Fields& fields = *inv.fields;
  if (auto file = inv.Option("--bank")) {
    if (file->empty()) {
      inv.Usage("--bank needs a file name");
      return false;
    }
    const std::optional<Text> path = GbkPathArgument(*file, *inv.err);
    if (!path) return false;
    if (!FileExists(*path)) {
      inv.Fail("cannot read the bank '" + *file + "': no such file");
      return false;
    }
    const FileHandle handle = OpenDiskFile(*path, 1, 1);
    Text content = ReadAllText(handle);
    CloseFile(handle);
    if (handle == 0) {
      inv.Fail("cannot read the bank '" + *file + "': it cannot be opened");
      return false;
    }
    if (content.empty()) {
      inv.Fail("the bank '" + *file +
               "' holds no text (it is empty or starts with a zero byte)");
      return false;
    }
    LoadBankText(fields, *inv.desktop, std::move(content));
  } else {
    LoadDefaultBank(fields);
  }
  const BankPtr bank = CurrentBank();
  if (!ValidateBank(fields, *inv.desktop, bank->Lines())) {
    *inv.err << "xiti: the bank does not fit the settings (";
    PrintGbk(*inv.err, fields.GetFieldText(field::提示编辑框));
    *inv.err << "):\n";
    PrintField(*inv.err, fields, field::样本编辑框);
    return false;
  }
  return true;
}

}  // namespace xiti::cli
