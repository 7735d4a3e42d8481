#include "cli/cli.h"

#include <algorithm>
#include <ostream>

#include "bank/presets.h"
#include "toolkit/codec.h"

namespace xiti::cli {
namespace {

std::vector<Command>& Commands() {
  static std::vector<Command>* commands = new std::vector<Command>;
  return *commands;
}

// The window's settings as options: option -> field.
struct SettingOption {
  const char* option;
  std::string_view field;
  const char* meaning;
};

constexpr SettingOption kSettings[] = {
    {"--separator", field::题库分隔符, "bank field separator (default \"//\")"},
    {"--labels", field::题标编辑框, "option labels, comma-separated (default \"A:,B:,C:,D:\")"},
    {"--left", field::左包裹答案符号, "left answer wrapper (default \"(\")"},
    {"--right", field::右包裹答案符号, "right answer wrapper (default \")\")"},
    {"--codes", field::填写格式编辑框, "answer codes, comma-separated (default \"A,B,C,D\")"},
    {"--sheets", field::生成数编辑框, "number of sheets to generate (default 1)"},
    {"--questions", field::抽提数编辑框,
     "questions per sheet (default: all lines of the loaded bank)"},
};

const Command* FindCommand(const std::string& name) {
  for (const Command& c : Commands()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

void PrintHelp(std::ostream& out) {
  out << "xiti " << XITI_VERSION
      << " - shuffled multiple-choice exercise sheets, marked automatically.\n\n"
         "Usage:\n"
         "  xiti                      open the window\n"
         "  xiti [options] COMMAND [arguments]\n\n"
         "Commands:\n";
  std::vector<const Command*> sorted;
  for (const Command& c : Commands()) sorted.push_back(&c);
  std::sort(sorted.begin(), sorted.end(),
            [](const Command* a, const Command* b) { return a->name < b->name; });
  for (const Command* c : sorted) {
    out << "  xiti " << c->synopsis << "\n      " << c->description << "\n";
  }
  out << "\nSettings (the window's fields; texts in UTF-8):\n";
  for (const SettingOption& s : kSettings) {
    out << "  " << s.option << " TEXT" << std::string(12 - std::string(s.option).size(), ' ')
        << s.meaning << "\n";
  }
  out << "  --preset 1|2|3        a format preset (labels, wrappers, codes) applied before the\n"
         "                        options above\n"
         "  --clock MS            fix the millisecond clock, so that a result can be made again\n"
         "  --help, --version\n\n"
         "Exit status: 0 success, 1 the operation failed or something was not recognised,\n"
         "2 bad usage.\n";
}

bool IsSetting(const std::string& name) {
  for (const SettingOption& s : kSettings) {
    if (name == s.option) return true;
  }
  return name == "--preset" || name == "--clock";
}

}  // namespace

int Invocation::Usage(const std::string& message) const {
  *err << "xiti: " << message << "\n(see 'xiti --help')\n";
  return kExitUsage;
}

int Invocation::Fail(const std::string& message) const {
  *err << "xiti: " << message << "\n";
  return kExitFailed;
}

bool RegisterCommand(Command command) {
  Commands().push_back(std::move(command));
  return true;
}

void PrintGbk(std::ostream& out, std::string_view gbk) { out << GbkToUtf8(gbk); }

void PrintGbkLine(std::ostream& out, std::string_view gbk) { out << GbkToUtf8(gbk) << "\n"; }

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
  auto gbk = NameFromNative(native);
  if (!gbk) {
    err << "xiti: the file name '" << native
        << "' holds characters that the tool cannot use in a file name (GBK)\n";
  }
  return gbk;
}

std::optional<int> RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return std::nullopt;

  std::map<std::string, std::string> options;
  std::vector<std::string> positional;
  bool only_positional = false;
  // First pass: find the command, so that its own options are known.
  const Command* command = nullptr;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") break;
    if (a.rfind("-", 0) == 0 && a.size() > 1) {
      if (a.find('=') == std::string::npos && a != "--help" && a != "-h" && a != "--version") {
        ++i;  // skip its value
      }
      continue;
    }
    command = FindCommand(a);
    break;
  }
  auto takes_value = [&](const std::string& name) -> std::optional<bool> {
    if (IsSetting(name)) return true;
    if (name == "--help" || name == "-h" || name == "--version") return false;
    if (command) {
      auto it = command->options.find(name);
      if (it != command->options.end()) return it->second;
    }
    return std::nullopt;
  };

  Invocation inv;
  inv.out = &out;
  inv.err = &err;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!only_positional && a == "--") {
      only_positional = true;
      continue;
    }
    if (!only_positional && a.size() > 1 && a[0] == '-') {
      std::string name = a;
      std::optional<std::string> value;
      const size_t eq = a.find('=');
      if (eq != std::string::npos) {
        name = a.substr(0, eq);
        value = a.substr(eq + 1);
      }
      const auto needs = takes_value(name);
      if (!needs) return inv.Usage("unknown option '" + name + "'");
      if (*needs && !value) {
        if (i + 1 >= args.size()) return inv.Usage("option '" + name + "' needs a value");
        value = args[++i];
      }
      if (!*needs && value) return inv.Usage("option '" + name + "' takes no value");
      options[name] = value.value_or("");
      continue;
    }
    positional.push_back(a);
  }

  if (options.count("--help") || options.count("-h")) {
    PrintHelp(out);
    return kExitOk;
  }
  if (options.count("--version")) {
    out << "xiti " << XITI_VERSION << "\n";
    return kExitOk;
  }
  if (positional.empty()) return inv.Usage("no command given");
  if (!command || command->name != positional.front()) {
    return inv.Usage("unknown command '" + positional.front() + "'");
  }
  positional.erase(positional.begin());

  HeadlessFields fields;
  HeadlessDesktop desktop(out);
  if (auto preset = options.find("--preset"); preset != options.end()) {
    const std::string& v = preset->second;
    if (v != "1" && v != "2" && v != "3") return inv.Usage("--preset takes 1, 2 or 3");
    ApplyStylePreset(fields, v[0] - '0');
  }
  for (const SettingOption& s : kSettings) {
    if (auto it = options.find(s.option); it != options.end()) {
      auto gbk = Utf8ToGbkExact(it->second);
      if (!gbk) {
        return inv.Usage(std::string(s.option) + " holds characters that GBK cannot hold");
      }
      fields.SetFieldText(s.field, *gbk);
    }
  }
  if (auto clock = options.find("--clock"); clock != options.end()) {
    const std::string& v = clock->second;
    if (v.empty() || v.size() > 10 || v.find_first_not_of("0123456789") != std::string::npos ||
        std::stoull(v) > 0xFFFFFFFFull) {
      return inv.Usage("--clock takes a number of milliseconds (0 to 4294967295)");
    }
    desktop.FixClock(static_cast<uint32_t>(std::stoull(v)));
  }
  inv.arguments = std::move(positional);
  inv.options = std::move(options);
  inv.fields = &fields;
  inv.desktop = &desktop;
  const int status = command->run(inv);
  out.flush();
  return status;
}

}  // namespace xiti::cli
