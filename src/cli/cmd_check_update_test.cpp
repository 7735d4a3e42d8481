// SPDX-License-Identifier: Apache-2.0
// check-update as a user runs it from a terminal, against a scripted server
// on 127.0.0.1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "cli/command_test_runner.h"
#include "test_http_server.h"
#include "test_support.h"
#include "toolkit/codec.h"

namespace {

using xiti::testing::HttpResponse;
using xiti::testing::ScriptedServer;
using xiti::testing::Send;
using xiti::testing::SendRepeated;
using xiti::testing::Silent;

using RunResult = xiti::testing::CommandRun;  // stdout and stderr together in out

// The address space given to the program that downloads a package of 400 MiB:
// room for the program and its libraries, far from room for the package.
constexpr int kAddressLimitMiB = 256;

// Builds the release page the program reads: a 200 answer whose body is converted to GBK, with one
// list item holding the package link. The program takes the package from the link's file name, so
// a link ending pkg_v1.2.zip is reported as up to date, and pkg_v1.3.zip as newer.
std::string ReleasePage(const std::string& link) {
  return HttpResponse("200 OK", xiti::Utf8ToGbk("<li>[河北]互联港湾下载 <a href=\"" + link +
                                                "\">下载</a></li><li>联通/网通</li>"));
}

class CheckUpdateCommandTest : public xiti::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // A run without --download saves into home/Desktop, because HOME points at home.
    ASSERT_EQ(mkdir(Path("home").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("home/Desktop").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("packages").c_str(), 0755), 0);
  }

  // Runs the program with its home (and desktop folder) in the test folder.
  RunResult Xiti(const std::string& args) {
    // HOME and XDG_CONFIG_HOME keep the settings and the desktop inside the test folder. no_proxy
    // and NO_PROXY set to "*", in both spellings, keep any proxy in the environment away from the
    // local server. Standard error is merged into out, so expected texts include error lines.
    return xiti::testing::RunXitiWith(xiti::testing::Words(args),
                                      xiti::testing::ProgramOptions()
                                          .In(folder_)
                                          .Set("HOME", Path("home"))
                                          .Set("XDG_CONFIG_HOME", Path("home"))
                                          .Set("no_proxy", "*")
                                          .Set("NO_PROXY", "*")
                                          .Errors(xiti::testing::ErrorOutput::kIntoOutput));
  }

  std::string UrlOption() { return "--url '" + server_.Url("/soft/46461.html") + "'"; }

  // Starts `xiti check-update --url ... --download packages` in the test
  // folder, its address space limited to address_bytes when above 0.
  pid_t StartDownload(rlim_t address_bytes) {
    const std::string url = server_.Url("/soft/46461.html");
    const std::string home = Path("home");
    const std::string out = Path("out.txt");
    const std::string program = xiti::testing::XitiBinary();
    const pid_t child = fork();
    if (child == 0) {
      const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // Each failed setup step in the child gets its own exit code: 120 for open, dup2 or chdir,
      // 121 for setrlimit and 122 for execl. A failure before exec is then told apart from the
      // program's own exit 1.
      if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0 || chdir(folder_.c_str()) != 0) _exit(120);
      setenv("HOME", home.c_str(), 1);
      setenv("XDG_CONFIG_HOME", home.c_str(), 1);
      setenv("no_proxy", "*", 1);
      setenv("NO_PROXY", "*", 1);
      if (address_bytes > 0) {
        // Soft and hard limits are both set, so the program cannot raise its own limit.
        const rlimit limit{address_bytes, address_bytes};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(121);
      }
      // --lang en gives English messages, which out.txt shows when an expectation fails.
      execl(program.c_str(), program.c_str(), "--lang", "en", "check-update", "--url", url.c_str(),
            "--download", "packages", static_cast<char*>(nullptr));
      _exit(122);
    }
    return child;
  }

  // Bytes in the download folder, hidden files included.
  uintmax_t PackageBytes() {
    uintmax_t n = 0;
    // Counts every entry, partial or hidden files included, so a half-written package is seen
    // wherever it is named.
    for (const auto& e : std::filesystem::directory_iterator(Path("packages"))) {
      n += e.file_size();
    }
    return n;
  }

  // Each Serve call scripts the answer to one request, taken in the order the requests arrive: the
  // release page first, then the package.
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
  EXPECT_EQ(
      changed.out,
      "软件升级 获得地址连接失败，可能已经被阻止！\n请检查网络连接后再试，或到发布页下载新版本：" +
          server_.Url("/soft/46461.html") + "\n");

  // Nothing listens on RefusedPort, so the connection fails at once and no script is needed.
  const RunResult nobody =
      Xiti("check-update --url http://127.0.0.1:" + std::to_string(ScriptedServer::RefusedPort()) +
           "/soft/46461.html");
  EXPECT_EQ(nobody.status, 1);
  EXPECT_NE(nobody.out.find("获得地址连接失败"), std::string::npos) << nobody.out;
}

TEST_F(CheckUpdateCommandTest, DownloadsIntoTheFolderOrTheDesktop) {
  // The length 20 is given because the literal holds a NUL byte: six bytes before the space, then
  // fourteen in " package bytes".
  const std::string package("PK\x03\x04\0\xff package bytes", 20);
  const std::string zip =
      HttpResponse("200 OK", package, "Content-Length: " + std::to_string(package.size()) + "\r\n");
  server_.Serve({Send(ReleasePage(server_.Url("/d/pkg_v1.3.zip")))});
  server_.Serve({Send(zip)});
  const RunResult into = Xiti("check-update " + UrlOption() + " --download packages");
  EXPECT_EQ(into.status, 0) << into.out;
  // The package is a .zip, so its path line comes from the desktop while saving, before the window
  // title line.
  EXPECT_EQ(into.out, Path("packages/pkg_v1.3.zip") + "\n最新版本1.3压缩包下载完毕！\n");
  EXPECT_EQ(ReadFile(Path("packages/pkg_v1.3.zip")), package);

  server_.Serve({Send(ReleasePage(server_.Url("/d/pkg_v1.3.zip")))});
  server_.Serve({Send(zip)});
  const RunResult desktop = Xiti("check-update " + UrlOption());
  EXPECT_EQ(desktop.status, 0) << desktop.out;
  EXPECT_EQ(ReadFile(Path("home/Desktop/pkg_v1.3.zip")), package);
}

TEST_F(CheckUpdateCommandTest, AnInterruptLeavesNoPartOfThePackage) {
  // 300 KiB is 307200 bytes, half of the 614400 in Content-Length. Silent then keeps the
  // connection open with no more data, so the download stalls at half.
  const std::string half(300 * 1024, 'p');
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    server_.Serve({Send(ReleasePage(server_.Url("/d/pkg_v1.3.zip")))});
    server_.Serve({Send(HttpResponse("200 OK", half, "Content-Length: 614400\r\n")), Silent()});
    const pid_t child = StartDownload(0);
    ASSERT_GT(child, 0);
    // Waits (with a bound against a hang) until the first half is on disk.
    for (int i = 0; i < 3000 && PackageBytes() < half.size(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(PackageBytes(), half.size()) << ReadFile(Path("out.txt"));
    kill(child, signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The signal must end the process itself, not lead to a normal exit.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    // Even the half already on disk has to be gone after the signal.
    EXPECT_TRUE(std::filesystem::is_empty(Path("packages")));
  }
}

// The package streams to disk: a package larger than the whole address
// space the program may use is still saved whole.
TEST_F(CheckUpdateCommandTest, ALargePackageInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizers reserve address space of their own";
#endif
  const std::string block(1024 * 1024, 'k');
  constexpr int kBlocks = 400;
  server_.Serve({Send(ReleasePage(server_.Url("/d/pkg_v1.3.zip")))});
  // The header goes out with an empty body, and SendRepeated streams the 400 blocks of 1 MiB. The
  // server thus never holds the 400 MiB either.
  server_.Serve(
      {Send(HttpResponse("200 OK", "",
                         "Content-Length: " + std::to_string(block.size() * kBlocks) + "\r\n")),
       SendRepeated(block, kBlocks)});
  // 256 MiB is 268435456 bytes, the product formed in rlim_t.
  const pid_t child = StartDownload(rlim_t{kAddressLimitMiB} * 1024 * 1024);
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << status << " " << ReadFile(Path("out.txt"));
  EXPECT_EQ(std::filesystem::file_size(Path("packages/pkg_v1.3.zip")), block.size() * kBlocks);
}

TEST_F(CheckUpdateCommandTest, FailuresExitOne) {
  server_.Serve({Send(ReleasePage(server_.Url("/d/pkg_v1.3.zip")))});
  server_.Serve({Send(HttpResponse("404 Not Found", "gone"))});
  const RunResult missing = Xiti("check-update " + UrlOption() + " --download packages");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "软件升级 软件升级失败。服务器答复 404，未取得升级包。\n");
  // Only the two folders from SetUp remain at the top: the failed download left no file there.
  EXPECT_EQ(ListFolder(), (std::vector<std::string>{"home", "packages"}));
  struct stat st {};
  EXPECT_NE(stat(Path("packages/pkg_v1.3.zip").c_str(), &st), 0);

  const RunResult no_folder = Xiti("check-update " + UrlOption() + " --download nowhere");
  EXPECT_EQ(no_folder.status, 1);
  EXPECT_NE(no_folder.out.find("nowhere"), std::string::npos);
  // Both requests are from the 404 run; the missing folder is refused before any request is made.
  EXPECT_EQ(server_.Requests().size(), 2u);  // nothing fetched for a bad folder

  // An extra argument is a usage error, exit 2.
  EXPECT_EQ(Xiti("check-update extra").status, 2);
}

}  // namespace
