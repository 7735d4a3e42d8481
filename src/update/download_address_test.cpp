// SPDX-License-Identifier: Apache-2.0
#include "update/download_address.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace xiti {
namespace {

using testing::G;

// Each row gives a link and the host, port, port_ok and file name expected from it.
TEST(DownloadAddress, HostPortAndName) {
  struct Case {
    std::string link;
    std::string host;
    int port;
    bool port_ok;
    std::string file_name;
  };
  // The rows of note: ":0" is accepted as port 0, and ":", ":8x" and ":65536" set port_ok false
  // with port 0. "::1" has two colons, so it stays whole with port 80. A link without a scheme
  // cuts its host at a fixed offset.
  const Case cases[] = {
      {"http://h/d/p.zip", "h", 80, true, "p.zip"},
      {"HTTP://Mirror.Example.org/soft/pkg_V1.3.ZIP", "Mirror.Example.org", 80, true,
       "pkg_V1.3.ZIP"},
      {"  http://h/p.zip", "h", 80, true, "p.zip"},
      {"http://h:8080/d/p.zip", "h", 8080, true, "p.zip"},
      {"http://127.0.0.1:65535/p.zip", "127.0.0.1", 65535, true, "p.zip"},
      {"http://h:0/p.zip", "h", 0, true, "p.zip"},
      {"http://h:65536/p.zip", "h", 0, false, "p.zip"},
      {"http://h:/p.zip", "h", 0, false, "p.zip"},
      {"http://h:8x/p.zip", "h", 0, false, "p.zip"},
      {"http://::1/p.zip", "::1", 80, true, "p.zip"},
      // No scheme: the host is cut from the 6th byte.
      {"ftp.example.org/p.zip", "xample.org", 80, true, "p.zip"},
      // No "/" after the host: no host; the name is all after the last "/".
      {"http://h", "", 80, true, "h"},
      {"pkg.zip", "", 80, true, "pkg.zip"},
      {"http://h/d/", "h", 80, true, ""},
      // The name comes from the link as given, blanks and all.
      {"http://h/p.zip ", "h", 80, true, "p.zip "},
  };
  // Each failure is labelled with its link.
  for (const Case& c : cases) {
    const DownloadAddress a = ParseDownloadAddress(c.link);
    EXPECT_EQ(a.host, c.host) << c.link;
    EXPECT_EQ(a.port, c.port) << c.link;
    EXPECT_EQ(a.port_ok, c.port_ok) << c.link;
    EXPECT_EQ(a.file_name, c.file_name) << c.link;
  }
}

// Blanks at both ends, the wide one included, are cut from the request line. The Referer keeps
// ":8080".
TEST(DownloadAddress, RequestCarriesTheWholeTrimmedLink) {
  const DownloadAddress a = ParseDownloadAddress(G("　 http://h:8080/d/p.zip "));
  EXPECT_EQ(a.trimmed, "http://h:8080/d/p.zip");
  EXPECT_EQ(BuildDownloadRequest(a),
            "GET http://h:8080/d/p.zip HTTP/1.0\r\n"
            "Accept: *.*, */*\r\n"
            "User-Agent: Tavrin Software Downloader\r\n"
            "Referer: h:8080\r\n"
            "\r\n");
}

// A trailing "/" and an empty text both give an empty name; a multibyte name is cut at the last
// "/" like any other.
TEST(DownloadAddress, FileNameFromAddress) {
  EXPECT_EQ(FileNameFromAddress("http://h/d/p.zip"), "p.zip");
  EXPECT_EQ(FileNameFromAddress("p.zip"), "p.zip");
  EXPECT_EQ(FileNameFromAddress("http://h/d/"), "");
  EXPECT_EQ(FileNameFromAddress(""), "");
  EXPECT_EQ(FileNameFromAddress(G("http://h/软件/包.zip")), G("包.zip"));
}

// "..zip", "..." and "a b.zip" are usable, while tab, CR, 0x01 and "/" are not. Links pass with
// spaces and multibyte bytes but fail on tab, CR LF and DEL.
TEST(DownloadAddress, NamesAndLinksThatAreRefused) {
  for (const std::string name : {"p.zip", "a b.zip", "..zip", ".hidden", "..."}) {
    EXPECT_TRUE(IsUsableFileName(name)) << name;
  }
  for (const std::string& name :
       {std::string(), std::string("."), std::string(".."), std::string("a/b"), std::string("a\tb"),
        std::string("p.zip\r"), std::string("\x01")}) {
    EXPECT_FALSE(IsUsableFileName(name)) << name;
  }
  EXPECT_TRUE(IsSendableLink(G("http://h/软件 包.zip")));
  EXPECT_FALSE(IsSendableLink("http://h/p\t.zip"));
  EXPECT_FALSE(IsSendableLink("http://h/p.zip\r\nX-Evil: 1"));
  EXPECT_FALSE(IsSendableLink("http://h/p\x7f.zip"));
}

// The refused names cover a leading dot, a missing or empty extension, "_" or a space in the
// extension, "?", "%", "~", ":", "\\", "/" and full-width punctuation.
TEST(DownloadAddress, PackageNamesArePlainNameDotExt) {
  for (const std::string utf8 :
       {"p.zip", "pkg_v1.3.zip", "习题-v1.3(2).zip", "a.b.c.7z", "P.ZIP"}) {
    EXPECT_TRUE(IsPackageFileName(G(utf8))) << utf8;
  }
  for (const std::string utf8 :
       {"",        ".profile", ".p.zip", "..",        "pkg",        "pkg.",     "p.zi p",
        "p.z_p",   "a b.zip",  "p.zip ", "p.zip?x=1", "p%2e.zip",   "a/b.zip",  "a\\b.zip",
        "p\t.zip", "p:1.zip",  "p~.zip", "全角．zip", "p（1）.zip", "p\x7f.zip"}) {
    EXPECT_FALSE(IsPackageFileName(G(utf8))) << utf8;
  }
  // Bytes that do not decode are refused before any character is checked.
  EXPECT_FALSE(IsPackageFileName(std::string("\xff\xff.zip")));  // not GBK
  // 196 + 4 = 200 bytes is the longest name accepted.
  EXPECT_TRUE(IsPackageFileName(std::string(196, 'a') + ".zip"));
  EXPECT_FALSE(IsPackageFileName(std::string(197, 'a') + ".zip"));
}

// The number goes before the last dot; ".zip" starts with its only dot, so the number is appended.
TEST(DownloadAddress, NumberedNamesAndZipNames) {
  EXPECT_EQ(NumberedFileName("pkg.zip", 1), "pkg(1).zip");
  EXPECT_EQ(NumberedFileName("pkg.v1.3.zip", 12), "pkg.v1.3(12).zip");
  EXPECT_EQ(NumberedFileName("pkg", 2), "pkg(2)");
  EXPECT_EQ(NumberedFileName(".zip", 1), ".zip(1)");
  EXPECT_EQ(NumberedFileName(G("包.zip"), 1), G("包(1).zip"));
  for (const std::string name : {"p.zip", "P.ZIP", "p.Zip", ".zip"}) {
    EXPECT_TRUE(IsZipFileName(name)) << name;
  }
  // A trailing space, a missing dot ("zip") or a longer extension ("p.zipx") fail.
  for (const std::string name : {"p.rar", "p.zip ", "zip", "p.zipx", ""}) {
    EXPECT_FALSE(IsZipFileName(name)) << name;
  }
}

}  // namespace
}  // namespace xiti
