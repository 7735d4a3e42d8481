// SPDX-License-Identifier: Apache-2.0
#include "update/release_page.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace xiti {
namespace {

using testing::G;
using D = ReleaseDecision;

// A page with the mirror entry around the given piece of HTML.
std::string Page(std::string_view inside) {
  return G("<html><li>[河北]互联港湾下载 ") + std::string(inside) + G(" </li><li>联通/网通</li>");
}

std::string Entry(std::string_view link) {
  return "<a href=\"" + std::string(link) + "\">x</a> <a href=\"http://other/o_v9.zip\">y</a>";
}

TEST(ReleasePage, LinkVersionAndDecision) {
  struct Case {
    std::string page;
    D decision;
    std::string link;
    std::string version;
  };
  const Case cases[] = {
      {Page(Entry("http://h/d/pkg_v1.3.zip")), D::kNewer, "http://h/d/pkg_v1.3.zip", "1.3"},
      {Page(Entry("http://h/d/PKG_V1.3.ZIP")), D::kNewer, "http://h/d/PKG_V1.3.ZIP", "1.3"},
      {Page(Entry("http://h/pkg_v1.2.zip")), D::kUpToDate, "http://h/pkg_v1.2.zip", "1.2"},
      {Page(Entry("http://h/pkg_v1.10.zip")), D::kUpToDate, "http://h/pkg_v1.10.zip", "1.10"},
      {Page(Entry("http://h/pkg_v1.19.zip")), D::kUpToDate, "http://h/pkg_v1.19.zip", "1.19"},
      {Page(Entry("http://h/pkg_v1.1.zip")), D::kUpToDate, "http://h/pkg_v1.1.zip", "1.1"},
      {Page(Entry("http://h/pkg_v1.2.1.zip")), D::kNewer, "http://h/pkg_v1.2.1.zip", "1.2.1"},
      {Page(Entry("http://h/pkg_v1.20.zip")), D::kNewer, "http://h/pkg_v1.20.zip", "1.20"},
      {Page(Entry("http://h/pkg_v2.zip")), D::kNewer, "http://h/pkg_v2.zip", "2"},
      // No "v", or no ".zip" after it: an empty version, not newer.
      {Page(Entry("http://h/pkg-1.3.zip")), D::kUpToDate, "http://h/pkg-1.3.zip", ""},
      {Page(Entry("http://h/pkg_v1.3.rar")), D::kUpToDate, "http://h/pkg_v1.3.rar", ""},
      // The first "v" of the link counts, even in the host.
      {Page(Entry("http://dev.example.org/pkg_v1.3.zip")), D::kUpToDate,
       "http://dev.example.org/pkg_v1.3.zip", ".example.org/pkg_v1.3"},
      // An entry without href: from its 5th byte up to the next quote.
      {Page("bcdXYZ_v1.5.zip\" more"), D::kNewer, "XYZ_v1.5.zip", "1.5"},
      // Without the mirror marker the entry starts at the page's 17th byte.
      {std::string(16, '.') + Entry("http://h/a_v1.4.zip") + G("联通/网通"), D::kNewer,
       "http://h/a_v1.4.zip", "1.4"},
      {"<a href=\"http://h/a_v1.4.zip\">x</a>" + G("联通/网通"), D::kNewer, "v1.4.zip", "1.4"},
      {"", D::kNoLink, "", ""},
      {"<html>Not found</html>", D::kNoLink, "", ""},
      // The entry must end with its end marker.
      {G("[河北]互联港湾下载 ") + Entry("http://h/p_v1.3.zip"), D::kNoLink, "", ""},
      {Page("<a href=\"\">empty</a>"), D::kNoLink, "", ""},
      // A zero byte ends the page.
      {std::string("<html>\0", 7) + Page(Entry("http://h/p_v1.3.zip")), D::kNoLink, "", ""},
  };
  for (const Case& c : cases) {
    const ReleaseCheck check = ParseReleasePage(c.page);
    EXPECT_EQ(check.decision, c.decision) << c.page;
    EXPECT_EQ(check.link, c.link) << c.page;
    EXPECT_EQ(check.version, c.version) << c.page;
  }
}

}  // namespace
}  // namespace xiti
