// check-update as a user runs it from a terminal, against a scripted server
// on 127.0.0.1.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "cli/command_test_runner.h"
#include "test_http_server.h"
#include "test_support.h"
#include "toolkit/codec.h"

namespace {

using xiti::testing::HttpResponse;
using xiti::testing::ScriptedServer;
using xiti::testing::Send;

using RunResult = xiti::testing::CommandRun;  // stdout and stderr together in out

std::string ReleasePage(const std::string& link) {
  return HttpResponse("200 OK", xiti::Utf8ToGbk("<li>[河北]互联港湾下载 <a href=\"" + link +
                                                "\">下载</a></li><li>联通/网通</li>"));
}

class CheckUpdateCommandTest : public xiti::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ASSERT_EQ(mkdir(Path("home").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("home/Desktop").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("packages").c_str(), 0755), 0);
  }

  // Runs the program with its home (and desktop folder) in the test folder.
  RunResult Xiti(const std::string& args) {
    return xiti::testing::RunXitiWith(folder_,
                                      "HOME='" + Path("home") + "' XDG_CONFIG_HOME='" +
                                          Path("home") + "' no_proxy='*' NO_PROXY='*'",
                                      args, true);
  }

  std::string UrlOption() { return "--url '" + server_.Url("/soft/46461.html") + "'"; }

  ScriptedServer server_;
};

TEST_F(CheckUpdateCommandTest, UpToDateOrNoLink) {
  server_.Serve({Send(ReleasePage("http://h/pkg_v1.2.zip"))});
  const RunResult same = Xiti("check-update " + UrlOption());
  EXPECT_EQ(same.status, 0) << same.out;
  EXPECT_EQ(same.out, "软件升级 您现在用的版本已经是最新的！\n");

  server_.Serve({Send(HttpResponse("200 OK", "<html>changed</html>"))});
  const RunResult changed = Xiti("check-update " + UrlOption());
  EXPECT_EQ(changed.status, 1);
  EXPECT_EQ(changed.out, "习题 Xiti 软件升级 — 联系开发者 获得地址连接失败，可能已经被阻止！\n");

  const RunResult nobody =
      Xiti("check-update --url http://127.0.0.1:" + std::to_string(ScriptedServer::RefusedPort()) +
           "/soft/46461.html");
  EXPECT_EQ(nobody.status, 1);
  EXPECT_NE(nobody.out.find("获得地址连接失败"), std::string::npos) << nobody.out;
}

TEST_F(CheckUpdateCommandTest, DownloadsIntoTheFolderOrTheDesktop) {
  const std::string package("PK\x03\x04\0\xff package bytes", 20);
  const std::string zip =
      HttpResponse("200 OK", package, "Content-Length: " + std::to_string(package.size()) + "\r\n");
  server_.Serve({Send(ReleasePage(server_.Url("/d/pkg_v1.3.zip")))});
  server_.Serve({Send(zip)});
  const RunResult into = Xiti("check-update " + UrlOption() + " --download packages");
  EXPECT_EQ(into.status, 0) << into.out;
  EXPECT_EQ(into.out, Path("packages/pkg_v1.3.zip") + "\n最新版本1.3压缩包下载完毕！\n");
  EXPECT_EQ(ReadFile(Path("packages/pkg_v1.3.zip")), package);

  server_.Serve({Send(ReleasePage(server_.Url("/d/pkg_v1.3.zip")))});
  server_.Serve({Send(zip)});
  const RunResult desktop = Xiti("check-update " + UrlOption());
  EXPECT_EQ(desktop.status, 0) << desktop.out;
  EXPECT_EQ(ReadFile(Path("home/Desktop/pkg_v1.3.zip")), package);
}

TEST_F(CheckUpdateCommandTest, FailuresExitOne) {
  server_.Serve({Send(ReleasePage(server_.Url("/d/pkg_v1.3.zip")))});
  server_.Serve({Send(HttpResponse("404 Not Found", "gone"))});
  const RunResult missing = Xiti("check-update " + UrlOption() + " --download packages");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "软件升级 软件升级失败。\n");
  EXPECT_EQ(ListFolder(), (std::vector<std::string>{"home", "packages"}));
  struct stat st {};
  EXPECT_NE(stat(Path("packages/pkg_v1.3.zip").c_str(), &st), 0);

  const RunResult no_folder = Xiti("check-update " + UrlOption() + " --download nowhere");
  EXPECT_EQ(no_folder.status, 1);
  EXPECT_NE(no_folder.out.find("nowhere"), std::string::npos);
  EXPECT_EQ(server_.Requests().size(), 2u);  // nothing fetched for a bad folder

  EXPECT_EQ(Xiti("check-update extra").status, 2);
}

}  // namespace
