// SPDX-License-Identifier: Apache-2.0
// How fast a very large bank is imported and validated, and how much memory
// it takes while it is loaded.
//
// Writes a bank of 1,000,000 lines (about 70 MB of GBK text) into a fresh
// temporary folder, then imports it the way the window and the command line
// do (ImportBank with a desktop that chooses the file, and LoadBankText on
// text already read). For comparison it counts the lines with `wc -l` and
// with the plain read of bench/plain_read.h (the file read into one fresh
// buffer sized from it, and its lines counted). Prints the best of a few runs
// of each, the import's ratio to the plain read (aim: at most 1.5x) and to
// `wc -l`, and the peak resident memory while the bank is held compared with the
// file's size (aim: at most 2x). Times are given as wall-clock time and as
// processor time (user + system), which a busy machine disturbs less.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bank/bank.h"
#include "cli/headless.h"
#include "plain_read.h"
#include "toolkit/codec.h"
#include "toolkit/dialogs.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kLines = 1'000'000;
constexpr int kRuns = 5;

// One field of /proc/self/status in kB ("VmHWM", "VmRSS"); -1 when absent.
long StatusKb(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + ":", 0) == 0) {
      std::istringstream s(line.substr(key.size() + 1));
      long kb = -1;
      s >> kb;
      return kb;
    }
  }
  return -1;
}

// Starts a new peak measurement (the kernel's "reset peak RSS").
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// Writes the bank in chunks, so that writing it costs little memory. Lines
// are about 70 bytes: a question of Chinese and ASCII text and four options
// separated by "//".
size_t WriteBank(const std::string& path) {
  static const char* const kWords[] = {"中国", "首都", "河流", "山脉", "年代", "诗人",
                                       "作者", "元素", "动物", "植物", "国家", "城市"};
  std::vector<std::string> words;
  for (const char* w : kWords) words.push_back(xiti::Utf8ToGbk(w));
  const std::string sep = "//";
  const std::string question_end = xiti::Utf8ToGbk("是哪一个?");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string chunk;
  size_t total = 0;
  uint32_t x = 12345;
  auto next = [&x] { return x = x * 1103515245u + 12345u, (x >> 16) & 0x7FFF; };
  for (size_t i = 1; i <= kLines; ++i) {
    chunk += "Q" + std::to_string(i) + ":";
    for (int w = 0; w < 4; ++w) chunk += words[next() % words.size()];
    chunk += question_end;
    for (int o = 0; o < 4; ++o) {
      chunk += sep;
      chunk += words[next() % words.size()];
      chunk += "o" + std::to_string(next() % 100);
    }
    chunk += "\r\n";
    if (chunk.size() > (1u << 20)) {
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      total += chunk.size();
      chunk.clear();
    }
  }
  out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  total += chunk.size();
  out.close();
  return out ? total : 0;
}

// Wall-clock and processor seconds of one run.
struct Times {
  double wall = 1e9;
  double cpu = 1e9;
  void KeepBest(const Times& t) {
    wall = std::min(wall, t.wall);
    cpu = std::min(cpu, t.cpu);
  }
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; }

double ProcessorSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}

template <typename Work>
Times Measure(Work work) {
  const double cpu = ProcessorSeconds();
  const auto start = Clock::now();
  work();
  return {std::chrono::duration<double>(Clock::now() - start).count(), ProcessorSeconds() - cpu};
}

// Runs `wc -l path` with its output thrown away.
Times TimeWc(const std::string& path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv = {const_cast<char*>("wc"), const_cast<char*>("-l"),
                             const_cast<char*>(path.c_str()), nullptr};
  const auto start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "wc", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {};
  int status = 0;
  rusage u{};
  wait4(pid, &status, 0, &u);
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return {wall, Seconds(u.ru_utime) + Seconds(u.ru_stime)};
}

}  // namespace

int main() {
  const char* tmpdir = getenv("TMPDIR");
  std::string folder_pattern =
      std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/xiti-bench-XXXXXX";
  if (!mkdtemp(folder_pattern.data())) {
    std::cerr << "bench_bank_import: cannot make a temporary folder\n";
    return 1;
  }
  const std::string folder = folder_pattern;
  const std::string path = folder + "/bank.txt";
  const size_t file_bytes = WriteBank(path);
  if (file_bytes == 0) {
    std::cerr << "bench_bank_import: cannot write " << path << "\n";
    std::filesystem::remove_all(folder);
    return 1;
  }
  const xiti::Text gbk_path = *xiti::NameFromNative(path);

  std::ostringstream sink;
  xiti::HeadlessFields fields;
  xiti::HeadlessDesktop desktop(sink);
  int failures = 0;

  // Peak memory of the first import, measured from a fresh peak.
  const long rss_before = StatusKb("VmRSS");
  ResetPeak();
  desktop.QueueChoice(gbk_path);
  xiti::ImportBank(fields, desktop);
  const long peak = StatusKb("VmHWM");
  const long held = StatusKb("VmRSS");
  if (xiti::CurrentBank()->Count() != kLines ||
      fields.GetFieldText(xiti::field::提示编辑框) != xiti::Utf8ToGbk("可生成习题")) {
    std::cerr << "bench_bank_import: the bank did not load as expected\n";
    ++failures;
  }
  xiti::ReplaceBank(nullptr);

  Times wc, plain, import, load, read, split, check;
  for (int run = 0; run < kRuns; ++run) {
    wc.KeepBest(TimeWc(path));
    plain.KeepBest(Measure([&] {
      if (bench::PlainReadAndCountLines(path.c_str()) != kLines) ++failures;
    }));

    desktop.QueueChoice(gbk_path);
    import.KeepBest(Measure([&] { xiti::ImportBank(fields, desktop);
  }));
  if (xiti::CurrentBank()->Count() != kLines) ++failures;
  xiti::ReplaceBank(nullptr);

  // The stages one by one: reading the file, cutting it into lines, and
  // counting the fields of every line.
  desktop.QueueChoice(gbk_path);
  xiti::Text text;
  read.KeepBest(Measure([&] { text = xiti::ChooseAndReadText(desktop, xiti::Text()); }));
  {
    xiti::Text copy = text;
    std::unique_ptr<xiti::BankSnapshot> snapshot;
    split.KeepBest(
        Measure([&] { snapshot = std::make_unique<xiti::BankSnapshot>(std::move(copy)); }));
    check.KeepBest(Measure([&] {
      if (xiti::FirstInvalidLine(snapshot->Lines(), "//", 4) != 0) ++failures;
    }));
  }

  load.KeepBest(Measure([&] { xiti::LoadBankText(fields, desktop, std::move(text)); }));
  if (xiti::CurrentBank()->Count() != kLines) ++failures;
  xiti::ReplaceBank(nullptr);
}

const double mb = static_cast<double>(file_bytes) / 1e6;
std::printf("bank: %zu lines, %.1f MB; best of %d runs, wall-clock / processor time\n", kLines, mb,
            kRuns);
std::printf("wc -l                             %7.1f / %7.1f ms\n", wc.wall * 1e3, wc.cpu * 1e3);
std::printf("plain read + line count          %7.1f / %7.1f ms  ratio to wc -l %.2fx / %.2fx\n",
            plain.wall * 1e3, plain.cpu * 1e3, plain.wall / wc.wall, plain.cpu / wc.cpu);
std::printf("ImportBank (read+split+validate)  %7.1f / %7.1f ms  ratio to wc -l %.2fx / %.2fx\n",
            import.wall * 1e3, import.cpu * 1e3, import.wall / wc.wall, import.cpu / wc.cpu);
std::printf("  ImportBank / plain read          %.2fx / %.2fx (aim <= 1.5x)\n",
            import.wall / plain.wall, import.cpu / plain.cpu);
std::printf("LoadBankText (split+validate)     %7.1f / %7.1f ms  ratio to wc -l %.2fx / %.2fx\n",
            load.wall * 1e3, load.cpu * 1e3, load.wall / wc.wall, load.cpu / wc.cpu);
std::printf(
    "  stages: read %.1f / %.1f ms, split into lines %.1f / %.1f ms, field counts "
    "%.1f / %.1f ms\n",
    read.wall * 1e3, read.cpu * 1e3, split.wall * 1e3, split.cpu * 1e3, check.wall * 1e3,
    check.cpu * 1e3);
const double file_kb = static_cast<double>(file_bytes) / 1024.0;
std::printf("memory: before %ld kB, peak %ld kB, holding the bank %ld kB\n", rss_before, peak,
            held);
std::printf("peak / file size %.2fx, (peak - before) / file size %.2fx (aim <= 2x)\n",
            static_cast<double>(peak) / file_kb, static_cast<double>(peak - rss_before) / file_kb);

std::filesystem::remove_all(folder);
if (failures) std::cerr << "bench_bank_import: " << failures << " runs loaded a wrong bank\n";
return failures ? 1 : 0;
}
