// SPDX-License-Identifier: Apache-2.0
// GBK conversions on Linux (and other POSIX systems) with glibc iconv.
#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "toolkit/codec_os.h"

namespace xiti::os {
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

}  // namespace

bool GbkToUtf8Strict(std::string_view gbk, std::string* utf8) {
  Converter c("UTF-8", "CP936");
  return c.ok() && c.Run(gbk, utf8, [](std::string_view, std::string*) { return size_t{0}; });
}

bool Utf8ToGbkStrict(std::string_view utf8, std::string* gbk) {
  Converter c("CP936", "UTF-8");
  return c.ok() && c.Run(utf8, gbk, [](std::string_view, std::string*) { return size_t{0}; });
}

}  // namespace xiti::os
