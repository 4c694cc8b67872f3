#include <gtest/gtest.h>

#include "apps/CalDav/DavHttp.h"
#include "apps/CalDav/DavXml.h"

using namespace kirva;

TEST(DavXml, ReadsASyncReportWithChangedAndRemovedMembers) {
  const std::string Body = R"(<?xml version="1.0" encoding="utf-8"?>
<multistatus xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav">
  <response><href>/cal/a.ics</href>
    <propstat><prop><getetag>"1"</getetag></prop><status>HTTP/1.1 200 OK</status></propstat>
    <propstat><prop><C:calendar-data/></prop><status>HTTP/1.1 404 Not Found</status></propstat>
  </response>
  <response><href>/cal/b.ics</href><status>HTTP/1.1 404 Not Found</status></response>
  <sync-token>http://radicale.org/ns/sync/7</sync-token>
</multistatus>)";
  const TMultistatus M = ParseMultistatus(Body);
  ASSERT_EQ(M.Responses.size(), 2u);
  EXPECT_EQ(M.Responses[0].Href, "/cal/a.ics");
  EXPECT_EQ(M.Responses[0].Status, 200);
  EXPECT_EQ(M.Responses[0].ETag, "\"1\"");
  EXPECT_EQ(M.Responses[1].Status, 404);
  EXPECT_EQ(M.SyncToken, "http://radicale.org/ns/sync/7");
}

TEST(DavXml, ReadsACollectionsKindAndOfferedReports) {
  const std::string Body = R"(<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"
    xmlns:cs="http://calendarserver.org/ns/"><d:response><d:href>/c/</d:href><d:propstat><d:prop>
    <d:resourcetype><d:collection/><c:calendar/></d:resourcetype><cs:getctag>"x"</cs:getctag>
    <d:supported-report-set><d:supported-report><d:report><d:sync-collection/></d:report></d:supported-report></d:supported-report-set>
    <c:supported-calendar-component-set><c:comp name="VTODO"/><c:comp name="VEVENT"/></c:supported-calendar-component-set>
    <d:current-user-principal><d:href>/p/u/</d:href></d:current-user-principal>
    </d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response></d:multistatus>)";
  const TDavResponse R = ParseMultistatus(Body).Responses.at(0);
  EXPECT_TRUE(R.IsCollection);
  EXPECT_TRUE(R.IsCalendar);
  EXPECT_TRUE(R.OffersSyncCollection);
  EXPECT_TRUE(R.HoldsEvents);
  EXPECT_EQ(R.CTag, "\"x\"");
  EXPECT_EQ(R.PrincipalHref, "/p/u/");
}

TEST(DavXml, RefusesWhatIsNotAMultistatusWithTheReason) {
  const struct {
    const char* Body;
    const char* Says;
  } Cases[] = {
      {"", "empty"},
      {"<multistatus xmlns=\"DAV:\"><response><href>/a</href>", "line"},
      {"<html><body>Oops</body></html>", "root element is <html>"},
      {"<multistatus xmlns=\"other\"/>", "root element is <multistatus>"},
      {"<multistatus xmlns=\"DAV:\"><response><status>HTTP/1.1 200 OK</status></response></multistatus>", "no <href>"},
      {"<multistatus xmlns=\"DAV:\"><response><href>/a</href></response></multistatus>", "no status"},
  };
  for (const auto& C : Cases) {
    try {
      ParseMultistatus(C.Body);
      ADD_FAILURE() << "accepted: " << C.Body;
    } catch (const ECalDavError& E) {
      EXPECT_NE(E.Message().find("is not a WebDAV multistatus"), std::string::npos) << E.Message();
      EXPECT_NE(E.Message().find(C.Says), std::string::npos) << E.Message();
    }
  }
}

TEST(DavXml, FetchesNothingAnExternalEntityNames) {
  const std::string Body = R"(<?xml version="1.0"?>
<!DOCTYPE m [<!ENTITY x SYSTEM "file:///etc/passwd">]>
<multistatus xmlns="DAV:"><response><href>/a&x;</href><status>HTTP/1.1 200 OK</status></response></multistatus>)";
  try {
    const TMultistatus M = ParseMultistatus(Body);
    ASSERT_EQ(M.Responses.size(), 1u);
    EXPECT_EQ(M.Responses[0].Href.find("root:"), std::string::npos);
  } catch (const ECalDavError&) {
    // refusing it is as good
  }
}

TEST(DavXml, EscapesTheTextItWrites) {
  EXPECT_EQ(XmlEscape("a<b>&\"c"), "a&lt;b&gt;&amp;&quot;c");
  EXPECT_NE(SyncCollectionReport("t<&>").find("t&lt;&amp;&gt;"), std::string::npos);
}

TEST(DavAddress, ResolvesHrefsWithinTheOriginOnly) {
  const std::string Coll = "https://dav.example:8443/cal/user/work/";
  const struct {
    const char* Href;
    const char* Expect;
  } Cases[] = {
      {"/cal/user/work/a.ics", "https://dav.example:8443/cal/user/work/a.ics"},
      {"a.ics", "https://dav.example:8443/cal/user/work/a.ics"},
      {"https://dav.example:8443/cal/user/work/b.ics", "https://dav.example:8443/cal/user/work/b.ics"},
      {"../other/c.ics", "https://dav.example:8443/cal/user/other/c.ics"},
      {"https://evil.example/cal/user/work/a.ics", ""},
      {"http://dav.example:8443/cal/user/work/a.ics", ""},
      {"https://dav.example:9999/cal/user/work/a.ics", ""},
      {"//evil.example/x.ics", ""},
      {"file:///etc/passwd", ""},
      // One member however the server escapes its name.
      {"/cal/user/work/a%40b.ics", "https://dav.example:8443/cal/user/work/a@b.ics"},
      {"/cal/user/work/a@b.ics", "https://dav.example:8443/cal/user/work/a@b.ics"},
      {"/cal/user/work/%7ex%2fy.ics", "https://dav.example:8443/cal/user/work/~x%2Fy.ics"},
      {"/cal/user/work/a%20b.ics", "https://dav.example:8443/cal/user/work/a%20b.ics"},
      {"/cal/user/work/a b.ics", "https://dav.example:8443/cal/user/work/a%20b.ics"},
  };
  for (const auto& C : Cases) EXPECT_EQ(ResolveHref(Coll, C.Href), C.Expect) << C.Href;
}

TEST(DavAddress, TakesOnlyHttpAddressesWithoutCredentials) {
  EXPECT_EQ(UrlProblem("https://dav.example/cal/"), "");
  EXPECT_NE(UrlProblem("ftp://dav.example/cal/"), "");
  EXPECT_NE(UrlProblem("file:///tmp/x"), "");
  EXPECT_NE(UrlProblem("not a url"), "");
  EXPECT_NE(UrlProblem("https://me:secret@dav.example/cal/"), "");
  EXPECT_EQ(AsCollection("https://dav.example/cal"), "https://dav.example/cal/");
  EXPECT_EQ(AsCollection("https://dav.example/cal/"), "https://dav.example/cal/");
}
