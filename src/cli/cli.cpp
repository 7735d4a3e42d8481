// SPDX-License-Identifier: Apache-2.0
#include "cli/cli.h"

#include <algorithm>
#include <new>
#include <ostream>

#include "bank/presets.h"
#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "cli/language.h"
#include "cli/native_paths.h"
#include "toolkit/codec.h"

namespace xiti::cli {
namespace {

// The window's settings as options: option -> field.
struct SettingOption {
  const char* option;
  std::string_view field;
  CliText meaning;
  bool count = false;  // a number of things: strictly decimal (the window is lenient)
};

constexpr SettingOption kSettings[] = {
    {"--separator", field::题库分隔符, texts::kHelpSeparator},
    {"--labels", field::题标编辑框, texts::kHelpLabels},
    {"--left", field::左包裹答案符号, texts::kHelpLeft},
    {"--right", field::右包裹答案符号, texts::kHelpRight},
    {"--codes", field::填写格式编辑框, texts::kHelpCodes},
    {"--sheets", field::生成数编辑框, texts::kHelpSheets, true},
    {"--questions", field::抽提数编辑框, texts::kHelpQuestions, true},
};

// ASCII digits only, from 1 to the largest 32-bit count: no sign, no
// exponent, no full-width digits, nothing that wraps around.
bool PlainCount(const std::string& v) {
  if (v.empty() || v.size() > 10 || v.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const unsigned long long n = std::stoull(v);
  return n >= 1 && n <= 0x7FFFFFFFull;
}

void PrintHelp(std::ostream& out) {
  out << "xiti " << XITI_VERSION << Say(texts::kHelpHead);
  for (const Command& c : CommandTable()) {
    out << "  xiti " << c.synopsis << "\n      " << Say(c.description) << "\n";
  }
  out << Say(texts::kHelpSettings);
  for (const SettingOption& s : kSettings) {
    out << "  " << s.option << " TEXT" << std::string(12 - std::string(s.option).size(), ' ')
        << Say(s.meaning) << "\n";
  }
  out << Say(texts::kHelpFoot);
}

// Options that every command takes.
std::optional<OptionArity> GlobalOptionArity(std::string_view name) {
  for (const SettingOption& s : kSettings) {
    if (name == s.option) return OptionArity::kValue;
  }
  if (name == "--preset" || name == "--clock" || name == "--output" || name == "--lang") {
    return OptionArity::kValue;
  }
  if (name == "--help" || name == "-h" || name == "--version") return OptionArity::kFlag;
  return std::nullopt;
}

std::optional<OptionArity> CommandOptionArity(const Command* command, std::string_view name) {
  if (command) {
    for (const CommandOption& o : command->options) {
      if (o.name == name) return o.arity;
    }
  }
  return std::nullopt;
}

// The arguments taken apart: options (global ones anywhere, the command's own
// after its name), the command and its positional arguments.
struct ParsedArguments {
  const Command* command = nullptr;
  std::map<std::string, std::string> options;
  std::vector<std::string> positional;  // after the command name
  std::string unknown_command;          // the first word, when it names no command
};

// Parses args; gives an error message for bad usage. Before the command name
// only the global options are known, so an option is never guessed at: each
// is looked up in the global options and, after the name, in the command's.
std::optional<std::string> ParseArguments(const std::vector<std::string>& args,
                                          ParsedArguments& parsed) {
  bool only_positional = false;
  bool command_seen = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!only_positional && a == "--") {
      only_positional = true;
      continue;
    }
    if (!only_positional && a.size() > 1 && a[0] == '-') {
      std::string name = a;
      std::optional<std::string> value;
      if (const size_t eq = a.find('='); eq != std::string::npos) {
        name = a.substr(0, eq);
        value = a.substr(eq + 1);
      }
      std::optional<OptionArity> arity = GlobalOptionArity(name);
      if (!arity) arity = CommandOptionArity(parsed.command, name);
      if (!arity) return Say(texts::kUnknownOption, {name});
      if (*arity == OptionArity::kValue && !value) {
        if (i + 1 >= args.size()) return Say(texts::kOptionNeedsValue, {name});
        value = args[++i];
      }
      if (*arity == OptionArity::kFlag && value) return Say(texts::kOptionTakesNoValue, {name});
      parsed.options[name] = value.value_or("");
      continue;
    }
    if (!command_seen) {
      command_seen = true;
      parsed.command = FindCommand(a);
      if (!parsed.command) parsed.unknown_command = a;
      continue;
    }
    parsed.positional.push_back(a);
  }
  return std::nullopt;
}

// Puts the settings given as options into the fields and fixes the clock.
// Gives an error message for a bad value.
std::optional<std::string> ApplySettings(const std::map<std::string, std::string>& options,
                                         HeadlessFields& fields, HeadlessDesktop& desktop) {
  if (auto preset = options.find("--preset"); preset != options.end()) {
    const std::string& v = preset->second;
    if (v != "1" && v != "2" && v != "3") return std::string(Say(texts::kBadPreset));
    ApplyStylePreset(fields, v[0] - '0');
  }
  for (const SettingOption& s : kSettings) {
    if (auto it = options.find(s.option); it != options.end()) {
      if (s.count && !PlainCount(it->second)) {
        return Say(texts::kBadCount, {s.option});
      }
      auto gbk = Utf8ToGbkExact(it->second);
      if (!gbk) return Say(texts::kNotGbk, {s.option});
      fields.SetFieldText(s.field, *gbk);
    }
  }
  if (auto output = options.find("--output"); output != options.end()) {
    if (output->second != "utf-8") return std::string(Say(texts::kBadOutput));
  }
  if (auto clock = options.find("--clock"); clock != options.end()) {
    const std::string& v = clock->second;
    if (v.empty() || v.size() > 10 || v.find_first_not_of("0123456789") != std::string::npos ||
        std::stoull(v) > 0xFFFFFFFFull) {
      return std::string(Say(texts::kBadClock));
    }
    desktop.FixClock(static_cast<uint32_t>(std::stoull(v)));
  }
  return std::nullopt;
}

}  // namespace

// The messages name files as the user wrote them: they are shown escaped.
int Invocation::Usage(const std::string& message) const {
  *err << "xiti: " << ShownName(message) << "\n" << Say(texts::kSeeHelp) << "\n";
  return kExitUsage;
}

int Invocation::Fail(const std::string& message) const {
  *err << "xiti: " << ShownName(message) << "\n";
  return kExitFailed;
}

void PrintGbk(std::ostream& out, std::string_view gbk) { out << GbkToUtf8(gbk); }

void PrintGbkLine(std::ostream& out, std::string_view gbk) { out << GbkToUtf8(gbk) << "\n"; }

std::string ShownName(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x20 || c == 0x7F) {
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
      continue;
    }
    const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
    if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
      shown += "\\u00";
      shown += kHex[next >> 4];
      shown += kHex[next & 15];
      ++i;
      continue;
    }
    shown += static_cast<char>(c);
  }
  return shown;
}

void PrintGbkName(std::ostream& out, std::string_view gbk) { out << ShownName(GbkToUtf8(gbk)); }

std::string ShownPath(std::string_view utf8) {
  std::string shown = ShownName(utf8);
#ifdef _WIN32
  std::replace(shown.begin(), shown.end(), '/', '\\');
#endif
  return shown;
}

void PrintGbkPathLine(std::ostream& out, std::string_view gbk) {
  out << ShownPath(GbkToUtf8(gbk)) << "\n";
}

void PrintField(std::ostream& out, Fields& fields, std::string_view name) {
  std::string text = GbkToUtf8(fields.GetFieldText(name));
  std::string cleaned;
  cleaned.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    cleaned.push_back(text[i]);
  }
  out << cleaned;
  if (!cleaned.empty() && cleaned.back() != '\n') out << "\n";
}

std::optional<Text> GbkPathArgument(const std::string& native, std::ostream& err) {
  auto gbk = NameFromNative(WithSlashes(native));
  if (!gbk) {
    err << "xiti: " << Say(texts::kNameNotGbk, {native}) << "\n";
  }
  return gbk;
}

bool WriteData(const Invocation& inv, std::string_view bytes) {
  if (inv.data != inv.out) inv.out->flush();
  *inv.data << bytes;
  inv.data->flush();
  return static_cast<bool>(*inv.data);
}

std::optional<int> RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err,
                                  std::ostream* data) {
  // The user's language, for every text from here on (--lang may change it).
  SetShownLanguage(UserLanguage());
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return std::nullopt;
  Invocation inv;
  inv.out = &out;
  inv.err = &err;
  inv.data = data ? data : &out;

  // --lang, when the arguments up to a fault give it, chooses before any
  // text is shown.
  ParsedArguments parsed;
  const std::optional<std::string> problem = ParseArguments(args, parsed);
  if (auto lang = parsed.options.find("--lang"); lang != parsed.options.end()) {
    const std::optional<Language> chosen = ParseLanguage(lang->second);
    if (!chosen) return inv.Usage(Say(texts::kBadLang, {lang->second}));
    SetShownLanguage(*chosen);
  }
  if (problem) return inv.Usage(*problem);
  if (parsed.options.count("--help") || parsed.options.count("-h")) {
    PrintHelp(out);
    return kExitOk;
  }
  if (parsed.options.count("--version")) {
    out << "xiti " << XITI_VERSION << "\n";
    return kExitOk;
  }
  if (!parsed.command) {
    if (parsed.unknown_command.empty()) return inv.Usage(std::string(Say(texts::kNoCommand)));
    return inv.Usage(Say(texts::kUnknownCommand, {parsed.unknown_command}));
  }

  HeadlessFields fields;
  HeadlessDesktop desktop(out);
  if (auto problem = ApplySettings(parsed.options, fields, desktop)) return inv.Usage(*problem);

  inv.arguments = std::move(parsed.positional);
  inv.options = std::move(parsed.options);
  inv.fields = &fields;
  inv.desktop = &desktop;
  int status = kExitFailed;
  try {
    status = parsed.command->run(inv);
  } catch (const std::bad_alloc&) {
    // The last resort for a file too large for memory that no command
    // names itself: files being written are removed as the stack unwinds.
    out.flush();
    err << "xiti: " << Say(texts::kOutOfMemory) << "\n";
    return kExitFailed;
  }
  out.flush();
  return status;
}

// A key for "the same file": the real folder and the name in it. The last
// part is not resolved, so a symbolic link and its target stay apart, as
// marking treats them.
std::string FileKey(const std::string& native) {
  const size_t slash = native.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : native.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
  const std::optional<std::string> real = RealFolder(folder);
  return (real ? *real : folder) + "/" + name;
}

// Whether the two names lead to one file: the same name, or the same
// existing file (a link or a second name of it).
bool SameFile(const std::string& a, const std::string& b) {
  if (FileKey(a) == FileKey(b)) return true;
  return SameExistingFile(a, b);
}

}  // namespace xiti::cli
