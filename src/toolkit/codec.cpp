// SPDX-License-Identifier: Apache-2.0
#include "toolkit/codec.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace xiti {
namespace {

// One iconv descriptor for one call. GB18030 is not used on purpose: GBK is
// the code page the tool speaks (Windows code page 936); CP936 adds the euro
// sign at 0x80 that GBK lacks in glibc.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts the whole input. On an input sequence it cannot convert it calls
  // on_bad(input, remaining) which returns how many input bytes to skip and
  // what to emit instead; when on_bad is null, the conversion fails.
  template <typename OnBad>
  bool Run(std::string_view in, std::string* out, OnBad on_bad) {
    out->clear();
    out->reserve(in.size() * 2 + 8);
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char buffer[4096];
    while (src_left > 0) {
      char* dst = buffer;
      size_t dst_left = sizeof buffer;
      const size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
      out->append(buffer, static_cast<size_t>(dst - buffer));
      if (r != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: a sequence that cannot be converted here.
      std::string replacement;
      const size_t skip = on_bad(std::string_view(src, src_left), &replacement);
      if (skip == 0) return false;
      out->append(replacement);
      src += skip;
      src_left -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = buffer;
    size_t dst_left = sizeof buffer;
    iconv(cd_, nullptr, nullptr, &dst, &dst_left);
    out->append(buffer, static_cast<size_t>(dst - buffer));
    return true;
  }

 private:
  iconv_t cd_;
};

// Length of the UTF-8 sequence that starts rest (1 for a malformed byte).
size_t Utf8SequenceLength(std::string_view rest) {
  const unsigned char b = static_cast<unsigned char>(rest[0]);
  size_t len = 1;
  if (b >= 0xF0 && b <= 0xF4)
    len = 4;
  else if (b >= 0xE0)
    len = 3;
  else if (b >= 0xC2 && b < 0xE0)
    len = 2;
  else
    return 1;
  if (len > rest.size()) return 1;
  for (size_t k = 1; k < len; ++k) {
    if ((static_cast<unsigned char>(rest[k]) & 0xC0) != 0x80) return 1;
  }
  return len;
}

}  // namespace

Text Utf8ToGbk(std::string_view utf8) {
  Converter c("CP936", "UTF-8");
  Text out;
  if (!c.ok()) return Text(utf8);
  c.Run(utf8, &out, [](std::string_view rest, std::string* repl) {
    *repl = "?";
    return Utf8SequenceLength(rest);
  });
  return out;
}

std::string GbkToUtf8(std::string_view gbk) {
  Converter c("UTF-8", "CP936");
  std::string out;
  if (!c.ok()) return std::string(gbk);
  c.Run(gbk, &out, [](std::string_view rest, std::string* repl) {
    *repl = "\xEF\xBF\xBD";  // U+FFFD
    const unsigned char b = static_cast<unsigned char>(rest[0]);
    // A lead byte with a bad trail byte: drop the lead only, so that an
    // ASCII byte after it survives.
    (void)b;
    return size_t{1};
  });
  return out;
}

std::optional<Text> Utf8ToGbkExact(std::string_view utf8) {
  Converter c("CP936", "UTF-8");
  Text out;
  if (!c.ok()) return std::nullopt;
  if (!c.Run(utf8, &out, [](std::string_view, std::string*) { return size_t{0}; })) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> GbkToUtf8Exact(std::string_view gbk) {
  Converter c("UTF-8", "CP936");
  std::string out;
  if (!c.ok()) return std::nullopt;
  if (!c.Run(gbk, &out, [](std::string_view, std::string*) { return size_t{0}; })) {
    return std::nullopt;
  }
  // Two GBK byte pairs may map to one Unicode character; only a name that
  // comes back to the same bytes is exact.
  Converter back("CP936", "UTF-8");
  std::string again;
  if (!back.ok() ||
      !back.Run(out, &again, [](std::string_view, std::string*) { return size_t{0}; }) ||
      again != gbk) {
    return std::nullopt;
  }
  return out;
}

}  // namespace xiti
