// The HTTP of a calendar server, through libcurl: one connection kept across requests, TLS
// with the system's certificates (and a CA file of the user's for a private server),
// redirects within http and https, Basic or Digest as the server asks. The password is
// given to libcurl only: it is never logged, shown or kept.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "apps/CalDav/DavXml.h"

namespace kirva {

struct THttpSettings {
  std::string User;
  std::string Password;  // empty: none given (libcurl then reads ~/.netrc)
  std::string CaFile;    // empty: the system's certificates only
  long TimeoutMs = 60000;
  long ConnectTimeoutMs = 10000;
};

struct THttpRequest {
  std::string Method = "GET";
  std::string Url;
  std::string Depth;         // the WebDAV Depth header; empty: none
  std::string ContentType;   // of Body
  std::string Body;
  std::string IfMatch;       // an ETag
  bool IfNoneMatchAny = false;
};

struct THttpResponse {
  long Status = 0;
  std::string Body;
  std::string ETag;          // the ETag header, as sent
  std::string EffectiveUrl;  // after redirects
};

class THttpSession {
public:
  explicit THttpSession(THttpSettings Settings);
  ~THttpSession();
  THttpSession(const THttpSession&) = delete;
  THttpSession& operator=(const THttpSession&) = delete;

  // ECalDavError when the server cannot be reached (its origin and libcurl's reason);
  // any HTTP status is a response.
  THttpResponse Send(const THttpRequest& Request);
  // Requests sent so far (redirects and authentication rounds not counted).
  int Requests() const { return FRequests; }
  // From any thread: the request under way and every later one fail at once
  // ("the sync was cancelled").
  void Cancel() { FCancelled = true; }

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  THttpSettings FSettings;
  int FRequests = 0;
  std::atomic<bool> FCancelled{false};
};

// ---- addresses -------------------------------------------------------------------------
// Addresses are read with libcurl's URL parser. A URL the sync may use: http or https, with
// a host; otherwise why not.
std::string UrlProblem(const std::string& Url);
// "https://host:port" of Url.
std::string OriginOf(const std::string& Url);
// The path of Url ("/cal/user/"), as written.
std::string PathOf(const std::string& Url);
// Href (absolute or relative, as a server writes it) resolved against Base; empty when it
// cannot be read or leaves Base's origin. Its path is in one spelling whichever way the
// server escaped it ("a%40b.ics" and "a@b.ics" are one member): printable characters other
// than "/", "%", "?" and "#" unescaped, the rest escaped with capitals.
std::string ResolveHref(const std::string& Base, const std::string& Href);
// Url with a "/" at the end of its path.
std::string AsCollection(const std::string& Url);

}  // namespace kirva
