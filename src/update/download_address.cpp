#include "update/download_address.h"

namespace xiti {

DownloadAddress ParseDownloadAddress(std::string_view link) {
  DownloadAddress a;
  a.trimmed = TrimBoth(link);
  const int32_t start = FindText(a.trimmed, "http://", 1, Case::kIgnore) + 7;
  const int32_t slash = FindText(a.trimmed, "/", start);
  Text host = MidText(a.trimmed, start, slash - start);
  a.file_name = FileNameFromAddress(link);

  // "name:port"; a host with several colons is left whole.
  const size_t colon = host.find(':');
  if (colon != Text::npos && host.find(':', colon + 1) == Text::npos) {
    const std::string_view digits = std::string_view(host).substr(colon + 1);
    a.port_ok = !digits.empty() && digits.size() <= 5 &&
                digits.find_first_not_of("0123456789") == std::string_view::npos;
    a.port = a.port_ok ? std::stoi(std::string(digits)) : 0;
    if (a.port > 65535) {
      a.port_ok = false;
      a.port = 0;
    }
    host.resize(colon);
  }
  a.host = std::move(host);
  return a;
}

Text FileNameFromAddress(std::string_view t) {
  return RightText(t, TextLength(t) - FindTextReverse(t, "/"));
}

Text BuildDownloadRequest(const DownloadAddress& address) {
  return Concat("GET ", address.trimmed, " HTTP/1.0\r\nAccept: *.*, */*\r\n",
                "User-Agent: Tavrin Software Downloader\r\nReferer: ", address.host, "\r\n\r\n");
}

bool IsSendableLink(std::string_view trimmed) {
  for (const char c : trimmed) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

bool IsUsableFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    if (c == '/' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

Text NumberedFileName(std::string_view name, int number) {
  const Text suffix = Concat("(", NumberToText(number), ")");
  const int32_t dot = FindTextReverse(name, ".");
  if (dot <= 1) return Concat(name, suffix);
  const size_t cut = static_cast<size_t>(dot) - 1;
  return Concat(name.substr(0, cut), suffix, name.substr(cut));
}

bool IsZipFileName(std::string_view name) {
  return name.size() >= 4 && ToLower(name.substr(name.size() - 4)) == ".zip";
}

}  // namespace xiti
