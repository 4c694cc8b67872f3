// A calendar server's replies from anywhere. The model:
//  - a reply is read, or refused as "not a WebDAV multistatus", and nothing else leaves the
//    reader; what is read has an href and a status for every response;
//  - an href resolved against the collection is in the collection's origin or refused, never
//    another host, scheme or port;
//  - a multistatus made of the input's texts (escaped as the sync escapes what it sends)
//    reads back as those texts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/CalDav/DavHttp.h"
#include "apps/CalDav/DavXml.h"

using namespace kirva;

namespace {

[[noreturn]] void Fail(const std::string& What) {
  std::fprintf(stderr, "model mismatch: %s\n", What.c_str());
  std::abort();
}

const std::string Base = "https://dav.example:8443/cal/user/work/";

void CheckHref(const std::string& Href) {
  const std::string Url = ResolveHref(Base, Href);
  if (!Url.empty() && OriginOf(Url) != OriginOf(Base)) Fail("\"" + Href + "\" resolved to " + Url);
}

// Printable ASCII without leading or trailing blanks: what XML carries as it is.
std::string Plain(const std::string& S) {
  std::string Out;
  for (const char C : S)
    if (C > ' ' && C < 0x7f) Out += C;
  return Out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  try {
    for (const TDavResponse& R : ParseMultistatus(Text).Responses) {
      if (R.Href.empty() || R.Status == 0) Fail("a response without href or status");
      CheckHref(R.Href);
    }
  } catch (const ECalDavError& E) {
    if (E.Message().find("is not a WebDAV multistatus") == std::string::npos) Fail(E.Message());
  }
  CheckHref(Text.substr(0, 256));

  // Fields separated by newlines: href, ETag, href, ETag, ...
  std::vector<std::string> Fields;
  std::size_t From = 0;
  while (From <= Text.size() && Fields.size() < 16) {
    std::size_t End = Text.find('\n', From);
    if (End == std::string::npos) End = Text.size();
    Fields.push_back(Plain(Text.substr(From, End - From)));
    From = End + 1;
  }
  std::string Xml = "<d:multistatus xmlns:d=\"DAV:\">";
  std::vector<std::pair<std::string, std::string>> Want;
  for (std::size_t I = 0; I + 1 < Fields.size(); I += 2) {
    if (Fields[I].empty()) continue;
    Want.emplace_back(Fields[I], Fields[I + 1]);
    Xml += "<d:response><d:href>" + XmlEscape(Fields[I]) + "</d:href><d:propstat><d:prop><d:getetag>" +
           XmlEscape(Fields[I + 1]) + "</d:getetag></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
  }
  Xml += "</d:multistatus>";
  const TMultistatus M = ParseMultistatus(Xml);
  if (M.Responses.size() != Want.size()) Fail("responses lost: " + Xml);
  for (std::size_t I = 0; I < Want.size(); ++I)
    if (M.Responses[I].Href != Want[I].first || M.Responses[I].ETag != Want[I].second || M.Responses[I].Status != 200)
      Fail("read back differently: " + Xml);
  return 0;
}
