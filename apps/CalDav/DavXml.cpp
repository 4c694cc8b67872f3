/*
 * Turns multistatus replies into plain structs and builds the request bodies that ask for them.
 * ParseMultistatus walks the responses in order, and ReadProps copies the properties of each
 * successful propstat into the response's record, so nothing returned points into the XML tree.
 * Any response without a usable address or status refuses the whole reply. The two halves belong
 * together: a property added to a request body is read only if ReadProps has a branch for it.
 */
#include "apps/CalDav/DavXml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <memory>

namespace kirva {

namespace {

constexpr const char* Dav = "DAV:";
constexpr const char* CalDav = "urn:ietf:params:xml:ns:caldav";
constexpr const char* CalServer = "http://calendarserver.org/ns/";

// Compares the namespace's URI and not the prefix, as each server picks its own prefixes. A null
// node is simply no match, so callers need not test first.
bool Is(const xmlNode* N, const char* Ns, const char* Name) {
  return N && N->type == XML_ELEMENT_NODE && N->ns && N->ns->href &&
         std::strcmp(reinterpret_cast<const char*>(N->ns->href), Ns) == 0 &&
         std::strcmp(reinterpret_cast<const char*>(N->name), Name) == 0;
}

// Looks at direct children only and returns the first match.
const xmlNode* Child(const xmlNode* N, const char* Ns, const char* Name) {
  for (const xmlNode* C = N ? N->children : nullptr; C; C = C->next)
    if (Is(C, Ns, Name)) return C;
  return nullptr;
}

std::string TextOf(const xmlNode* N) {
  if (!N) return {};
  // Collects the text of all nodes below N, CDATA included, in a copy that has to be freed here.
  xmlChar* C = xmlNodeGetContent(N);
  std::string S = C ? reinterpret_cast<const char*>(C) : "";
  xmlFree(C);
  return S;
}

std::string Trimmed(std::string S) {
  const auto B = S.find_first_not_of(" \t\r\n");
  if (B == std::string::npos) return {};
  return S.substr(B, S.find_last_not_of(" \t\r\n") - B + 1);
}

// "HTTP/1.1 200 OK" -> 200; 0 when it is not a status line.
int StatusOf(const std::string& Line) {
  const std::string S = Trimmed(Line);
  if (S.rfind("HTTP/", 0) != 0) return 0;
  const auto Sp = S.find(' ');
  // In "HTTP/1.1 200 OK" the space is at 8 and the digits at 9 to 11, so 12 characters are needed;
  // "HTTP/1.1 20" has 11 and gives 0.
  if (Sp == std::string::npos || Sp + 4 > S.size()) return 0;
  int Code = 0;
  for (std::size_t I = Sp + 1; I < Sp + 4; ++I) {
    if (S[I] < '0' || S[I] > '9') return 0;
    Code = Code * 10 + (S[I] - '0');
  }
  return Code;
}

// Adds to R without resetting it, so the properties of several successful propstats of one
// response come together. Unknown elements are passed over. The calendar data alone is kept
// untrimmed.
void ReadProps(const xmlNode* Prop, TDavResponse& R) {
  for (const xmlNode* P = Prop->children; P; P = P->next) {
    if (P->type != XML_ELEMENT_NODE) continue;
    if (Is(P, Dav, "getetag")) R.ETag = Trimmed(TextOf(P));
    else if (Is(P, CalServer, "getctag")) R.CTag = Trimmed(TextOf(P));
    else if (Is(P, Dav, "sync-token")) R.SyncToken = Trimmed(TextOf(P));
    else if (Is(P, Dav, "displayname")) R.DisplayName = Trimmed(TextOf(P));
    else if (Is(P, CalDav, "calendar-data")) R.CalendarData = TextOf(P);
    else if (Is(P, Dav, "resourcetype")) {
      R.IsCollection = Child(P, Dav, "collection") != nullptr;
      R.IsCalendar = Child(P, CalDav, "calendar") != nullptr;
    } else if (Is(P, CalDav, "supported-calendar-component-set")) {
      // Set apart from HoldsEvents, so that a server that does not list its component types can be
      // told from one that lists them without VEVENT.
      R.HasComponentSet = true;
      for (const xmlNode* C = P->children; C; C = C->next)
        if (Is(C, CalDav, "comp")) {
          xmlChar* Name = xmlGetProp(C, reinterpret_cast<const xmlChar*>("name"));
          if (Name && std::strcmp(reinterpret_cast<const char*>(Name), "VEVENT") == 0) R.HoldsEvents = true;
          xmlFree(Name);
        }
    } else if (Is(P, Dav, "supported-report-set")) {
      // The report sits two levels down: supported-report, then report, then sync-collection.
      for (const xmlNode* S = P->children; S; S = S->next)
        if (Is(S, Dav, "supported-report"))
          if (const xmlNode* Report = Child(S, Dav, "report"); Report && Child(Report, Dav, "sync-collection"))
            R.OffersSyncCollection = true;
    } else if (Is(P, Dav, "current-user-principal")) {
      // Child gives null when there is no href, and TextOf turns that into an empty string.
      R.PrincipalHref = Trimmed(TextOf(Child(P, Dav, "href")));
    } else if (Is(P, CalDav, "calendar-home-set")) {
      R.HomeSetHref = Trimmed(TextOf(Child(P, Dav, "href")));
    }
  }
}

// Frees the tree on every way out of ParseMultistatus, including the throws.
struct TDocFree {
  void operator()(xmlDoc* D) const { xmlFreeDoc(D); }
};

}  // namespace

TMultistatus ParseMultistatus(const std::string& Body) {
  // Only builds the error; each caller throws it.
  auto Refuse = [](const std::string& Why) {
    return ECalDavError("the server's reply is not a WebDAV multistatus: " + Why);
  };
  if (Body.empty()) throw Refuse("it is empty");
  // The limit also keeps the size within an int, which xmlReadMemory takes below: 512 MB is
  // 536870912, under 2147483647.
  if (Body.size() > 512u << 20) throw Refuse("it is larger than 512 MB");
  // No network, no DTD, no entity substitution: nothing the reply names is fetched or
  // expanded. (libxml2 bounds entity amplification on its own.)
  const int Options = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR | XML_PARSE_HUGE;
  std::unique_ptr<xmlDoc, TDocFree> Doc(
      xmlReadMemory(Body.data(), static_cast<int>(Body.size()), "reply.xml", nullptr, Options));
  if (!Doc) {
    const xmlError* E = xmlGetLastError();
    // libxml2 ends its messages with a line break; trimming keeps the error on one line.
    std::string Why = E && E->message ? Trimmed(E->message) : "it is not well-formed XML";
    if (E && E->line > 0) Why = "line " + std::to_string(E->line) + ": " + Why;
    throw Refuse(Why);
  }
  const xmlNode* Root = xmlDocGetRootElement(Doc.get());
  // Also catches a document without a root element, whose name is then shown as empty.
  if (!Is(Root, Dav, "multistatus"))
    throw Refuse(std::string("its root element is <") + (Root ? reinterpret_cast<const char*>(Root->name) : "") + ">");
  TMultistatus M;
  for (const xmlNode* N = Root->children; N; N = N->next) {
    if (Is(N, Dav, "sync-token")) {
      M.SyncToken = Trimmed(TextOf(N));
      continue;
    }
    if (!Is(N, Dav, "response")) continue;
    TDavResponse R;
    const xmlNode* Href = Child(N, Dav, "href");
    if (!Href) throw Refuse("a <response> has no <href>");
    R.Href = Trimmed(TextOf(Href));
    if (R.Href.empty()) throw Refuse("a <response> has an empty <href>");
    // A response may carry a status of its own instead of propstats, as for a removed member
    // (404).
    if (const xmlNode* S = Child(N, Dav, "status")) R.Status = StatusOf(TextOf(S));
    int FirstStatus = 0;
    for (const xmlNode* PS = N->children; PS; PS = PS->next) {
      if (!Is(PS, Dav, "propstat")) continue;
      const int Status = StatusOf(TextOf(Child(PS, Dav, "status")));
      if (!FirstStatus) FirstStatus = Status;
      // Properties the server lacks come in a propstat of their own, often 404, with empty
      // elements; reading those could overwrite values already found. With a 404 propstat and then
      // a 200 one, FirstStatus is 404 but R.Status ends as 200.
      if (Status >= 200 && Status < 300) {
        if (const xmlNode* Prop = Child(PS, Dav, "prop")) ReadProps(Prop, R);
        R.Status = Status;
      }
    }
    // Reached without a status only if no propstat succeeded and the response had none itself; the
    // first readable propstat status then stands for it.
    if (!R.Status) R.Status = FirstStatus;
    if (!R.Status) throw Refuse("the <response> of \"" + R.Href + "\" has no status");
    M.Responses.push_back(std::move(R));
  }
  return M;
}

// Works in one pass over the input, so the ampersands it writes are not escaped again. Quotes are
// covered too, which makes the result fit for a double-quoted attribute.
std::string XmlEscape(const std::string& Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (const char C : Text) {
    switch (C) {
      case '&': Out += "&amp;"; break;
      case '<': Out += "&lt;"; break;
      case '>': Out += "&gt;"; break;
      case '"': Out += "&quot;"; break;
      default: Out += C;
    }
  }
  return Out;
}

namespace {
// An XML declaration must be the very first thing in a document, so each body starts with this.
constexpr const char* Head =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
}

std::string CollectionPropfind() {
  return std::string(Head) +
         "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\" xmlns:cs=\"http://calendarserver.org/ns/\">"
         "<d:prop><d:resourcetype/><d:displayname/><cs:getctag/><d:sync-token/><d:supported-report-set/>"
         "<c:supported-calendar-component-set/></d:prop></d:propfind>";
}

// A Depth 1 reply includes the collection itself; resourcetype lets the caller tell it and any
// collections inside from events.
std::string EtagPropfind() {
  return std::string(Head) + "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:getetag/><d:resourcetype/></d:prop></d:propfind>";
}

// The token is the server's own text and may hold any character, hence the escaping. Level 1
// limits the report to direct members, and only ETags are asked for, so the events' text takes a
// separate request.
std::string SyncCollectionReport(const std::string& Token) {
  return std::string(Head) + "<d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>" + XmlEscape(Token) +
         "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop></d:sync-collection>";
}

// Each path becomes one href, so the body grows with the list and an empty list asks for no event.
// ETag and text come in the same reply, so they can be stored as a pair.
std::string MultigetReport(const std::vector<std::string>& Paths) {
  std::string S = std::string(Head) +
                  "<c:calendar-multiget xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
                  "<d:prop><d:getetag/><c:calendar-data/></d:prop>";
  for (const std::string& P : Paths) S += "<d:href>" + XmlEscape(P) + "</d:href>";
  return S + "</c:calendar-multiget>";
}

// The answer lands in PrincipalHref, the address HomeSetPropfind is meant for; that one's answer
// in HomeSetHref leads on to CalendarsPropfind.
std::string PrincipalPropfind() {
  return std::string(Head) + "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:current-user-principal/></d:prop></d:propfind>";
}

std::string HomeSetPropfind() {
  return std::string(Head) +
         "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:prop><c:calendar-home-set/>"
         "</d:prop></d:propfind>";
}

std::string CalendarsPropfind() {
  return std::string(Head) +
         "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:prop><d:resourcetype/>"
         "<d:displayname/><c:supported-calendar-component-set/></d:prop></d:propfind>";
}

}  // namespace kirva
