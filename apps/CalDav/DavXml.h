// WebDAV and CalDAV replies (RFC 4918, 4791, 6578) read with libxml2, and the request
// bodies the sync sends. A server's reply is outside input: it is read without fetching
// anything it names (no DTD, no external entities), and a reply that is not a multistatus
// is refused whole with what was wrong, so that nothing of it is used.
#pragma once

#include <string>
#include <vector>

#include "Framework/SysUtils.h"

namespace kirva {

// A calendar server that could not be reached, refused the request or answered what cannot
// be used. Message(): one line for the user, never holding a password.
class ECalDavError : public Exception {
public:
  explicit ECalDavError(const std::string& Message, int Status = 0) : Exception(Message), FStatus(Status) {}
  // The HTTP status that made the failure (0: none: the server was not reached, or its
  // reply could not be read).
  int Status() const { return FStatus; }

private:
  int FStatus;
};

// One <response> of a multistatus: the resource and the properties found for it.
struct TDavResponse {
  std::string Href;  // as the server wrote it
  int Status = 0;    // of the properties found (200), else of the response (404: removed)
  std::string ETag, CTag, SyncToken, DisplayName, CalendarData;
  bool IsCollection = false, IsCalendar = false;
  bool HasComponentSet = false, HoldsEvents = false;  // supported-calendar-component-set
  bool OffersSyncCollection = false;                   // supported-report-set
  std::string PrincipalHref, HomeSetHref;
};

struct TMultistatus {
  std::vector<TDavResponse> Responses;
  std::string SyncToken;  // of a sync-collection report
};

// ECalDavError ("the server's reply is not a WebDAV multistatus: ...") when Body is not one.
TMultistatus ParseMultistatus(const std::string& Body);

// Text for an XML element's content.
std::string XmlEscape(const std::string& Text);

// The request bodies.
std::string CollectionPropfind();  // Depth 0 on a collection: what it is and its tokens
std::string EtagPropfind();        // Depth 1: every member's ETag
std::string SyncCollectionReport(const std::string& Token);
std::string MultigetReport(const std::vector<std::string>& Paths);
std::string PrincipalPropfind();   // current-user-principal
std::string HomeSetPropfind();     // calendar-home-set
std::string CalendarsPropfind();   // Depth 1 on a home: the calendars in it

}  // namespace kirva
