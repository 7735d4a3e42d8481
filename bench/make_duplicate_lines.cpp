// SPDX-License-Identifier: Apache-2.0
// Writes a large text file for timing the duplicate-line tools:
//   make_duplicate_lines OUTPUT [LINES] [AVERAGE_LINE_BYTES]
// LINES lines (default 10,000,000) of AVERAGE_LINE_BYTES bytes on average
// (default 98, so that with CR LF the default file is about 1 GB). About nine
// lines in ten repeat lines drawn from a pool of LINES / 5 distinct lines,
// the rest occur once. Lines are made of words, numbers and GBK characters
// and hold no CR, no byte below 0x20 and are never empty. The same arguments
// always give the same file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// splitmix64: small, fast and reproducible everywhere.
struct Random {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t Below(uint64_t n) { return Next() % n; }
};

std::vector<std::string> MakeWords(Random& rng) {
  std::vector<std::string> words;
  const char* stems[] = {"the", "con", "pre", "inter", "trans", "sub", "re", "un", "de", "com"};
  for (int i = 0; i < 3000; ++i) {
    std::string w = i % 3 == 0 ? stems[rng.Below(10)] : "";
    const size_t n = 2 + rng.Below(8);
    for (size_t k = 0; k < n; ++k) w.push_back(static_cast<char>('a' + rng.Below(26)));
    words.push_back(w);
  }
  for (int i = 0; i < 1000; ++i) {  // runs of GBK characters: lead 0xB0-0xF7, trail 0xA1-0xFE
    std::string w;
    const size_t n = 1 + rng.Below(4);
    for (size_t k = 0; k < n; ++k) {
      w.push_back(static_cast<char>(0xB0 + rng.Below(0xF7 - 0xB0 + 1)));
      w.push_back(static_cast<char>(0xA1 + rng.Below(0xFE - 0xA1 + 1)));
    }
    words.push_back(w);
  }
  return words;
}

// One line of about target bytes; cut only between characters.
std::string MakeLine(Random& rng, const std::vector<std::string>& words, size_t target) {
  std::string line;
  while (line.size() < target) {
    if (!line.empty()) line.push_back(rng.Below(8) == 0 ? ',' : ' ');
    if (rng.Below(10) == 0) {
      line += std::to_string(rng.Below(100000));
    } else {
      line += words[rng.Below(words.size())];
    }
  }
  size_t cut = 0;
  while (cut < line.size() && cut < target) {
    cut += static_cast<unsigned char>(line[cut]) >= 0x80 ? 2 : 1;
  }
  line.resize(cut);
  if (line.back() == ' ' || line.back() == ',') line.back() = '.';
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s OUTPUT [LINES] [AVERAGE_LINE_BYTES]\n", argv[0]);
    return 2;
  }
  const uint64_t lines = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 10000000;
  const uint64_t average = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 98;
  if (lines == 0 || average < 4) {
    std::fprintf(stderr, "LINES must be at least 1 and AVERAGE_LINE_BYTES at least 4\n");
    return 2;
  }
  FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  static char buffer[1 << 20];
  std::setvbuf(out, buffer, _IOFBF, sizeof buffer);

  Random rng{20240611};
  const std::vector<std::string> words = MakeWords(rng);
  // Lengths spread evenly over [average / 2, average * 3 / 2].
  auto length = [&] { return average / 2 + rng.Below(average + 1); };
  std::vector<std::string> pool(lines / 5 + 1);
  for (std::string& p : pool) p = MakeLine(rng, words, length());

  for (uint64_t i = 0; i < lines; ++i) {
    const std::string fresh = rng.Below(10) == 0 ? MakeLine(rng, words, length()) : std::string();
    const std::string& line = fresh.empty() ? pool[rng.Below(pool.size())] : fresh;
    std::fwrite(line.data(), 1, line.size(), out);
    std::fwrite("\r\n", 1, 2, out);
  }
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
