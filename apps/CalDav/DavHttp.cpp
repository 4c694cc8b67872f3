/*
 * Sends requests over one reused libcurl handle and brings URLs into forms that can be compared.
 * Send sets every option anew, lets the callbacks fill a body and an ETag on its stack while the
 * transfer runs, and turns transport failures into ECalDavError, while any HTTP status is returned
 * to the caller. The cancel flag is the state shared between threads: Send reads it before
 * starting, and the progress callback reads it during the transfer. The address functions each
 * parse with a short-lived handle of their own, so they need no session.
 */
#include "apps/CalDav/DavHttp.h"

#include <curl/curl.h>

#include <mutex>

namespace kirva {

namespace {

// Must run before any other libcurl call, so the session's constructor and each address function
// start with it. call_once keeps two threads from initialising at the same time.
void GlobalInit() {
  static std::once_flag Once;
  std::call_once(Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Owns one URL handle. Set takes no URL without a scheme while the handle is empty; Get gives an
// empty string both for a part that is absent and for one that cannot be read.
struct TUrl {
  CURLU* H = curl_url();
  ~TUrl() { curl_url_cleanup(H); }
  bool Set(const std::string& Url) { return curl_url_set(H, CURLUPART_URL, Url.c_str(), 0) == CURLUE_OK; }
  std::string Get(CURLUPart Part, unsigned Flags = 0) const {
    char* P = nullptr;
    if (curl_url_get(H, Part, &P, Flags) != CURLUE_OK) return {};
    std::string S = P;
    curl_free(P);
    return S;
  }
};

// Bodies of a calendar larger than this are refused rather than kept in memory.
constexpr std::size_t MaxBody = 512u << 20;

// TooLarge tells Send why the transfer stopped, since libcurl itself reports only a write error.
struct TBody {
  std::string Text;
  bool TooLarge = false;
};

size_t CollectBody(char* Data, size_t Size, size_t Count, void* Out) {
  auto* B = static_cast<TBody*>(Out);
  // Checked before appending, so Text never grows past MaxBody. Returning fewer bytes than were
  // given makes libcurl abort the transfer.
  if (B->Text.size() + Size * Count > MaxBody) {
    B->TooLarge = true;
    return 0;
  }
  B->Text.append(Data, Size * Count);
  return Size * Count;
}

size_t CollectHeader(char* Data, size_t Size, size_t Count, void* Out) {
  const std::string Line(Data, Size * Count);
  auto* ETag = static_cast<std::string*>(Out);
  // A new response (after a redirect or an authentication round) starts its headers anew.
  if (Line.rfind("HTTP/", 0) == 0) ETag->clear();
  // libcurl hands over one whole header line per call. The value keeps its quotes and loses the
  // blanks and line end around it, so it can go back unchanged as If-Match.
  if (Line.size() > 5 && (Line.compare(0, 5, "ETag:") == 0 || Line.compare(0, 5, "etag:") == 0 ||
                          Line.compare(0, 5, "Etag:") == 0)) {
    std::string V = Line.substr(5);
    const auto B = V.find_first_not_of(" \t");
    const auto E = V.find_last_not_of(" \t\r\n");
    *ETag = B == std::string::npos ? std::string() : V.substr(B, E - B + 1);
  }
  return Size * Count;
}

}  // namespace

struct THttpSession::TImpl {
  CURL* Easy = nullptr;
};

THttpSession::THttpSession(THttpSettings Settings) : FImpl(std::make_unique<TImpl>()), FSettings(std::move(Settings)) {
  GlobalInit();
  FImpl->Easy = curl_easy_init();
  // Easy is still null when this throws, so there is no handle to clean up although the destructor
  // does not run.
  if (!FImpl->Easy) throw ECalDavError("the HTTP library could not be started");
}

THttpSession::~THttpSession() {
  curl_easy_cleanup(FImpl->Easy);
  // The password is not left in this process's memory longer than the session.
  std::fill(FSettings.Password.begin(), FSettings.Password.end(), '\0');
}

namespace {
// A nonzero return makes libcurl abort the transfer, which Send then reports as cancelled.
int Progress(void* Flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(Flag)->load() ? 1 : 0;
}
}  // namespace

THttpResponse THttpSession::Send(const THttpRequest& R) {
  if (FCancelled) throw ECalDavError("the sync was cancelled");
  CURL* C = FImpl->Easy;
  // Clears the options of the last request, among them its method, body and pointers to its
  // locals, but keeps open connections for reuse.
  curl_easy_reset(C);
  TBody Body;
  THttpResponse Out;
  char Error[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(C, CURLOPT_URL, R.Url.c_str());
  curl_easy_setopt(C, CURLOPT_ERRORBUFFER, Error);
  // Keeps libcurl from using signals for timeouts, which would not suit a program with several
  // threads.
  curl_easy_setopt(C, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(C, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(C, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(C, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(C, CURLOPT_MAXREDIRS, 5L);
  // A redirected PROPFIND or PUT stays what it was (not turned into a GET).
  curl_easy_setopt(C, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
  curl_easy_setopt(C, CURLOPT_TIMEOUT_MS, FSettings.TimeoutMs);
  curl_easy_setopt(C, CURLOPT_CONNECTTIMEOUT_MS, FSettings.ConnectTimeoutMs);
  curl_easy_setopt(C, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(C, CURLOPT_USERAGENT, "kirva-scheduler");
  curl_easy_setopt(C, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(C, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!FSettings.CaFile.empty()) curl_easy_setopt(C, CURLOPT_CAINFO, FSettings.CaFile.c_str());
  // Basic or Digest, whichever the server asks for; credentials go to no other host a
  // redirect names (libcurl's default, kept).
  curl_easy_setopt(C, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
  // Without a password given, ~/.netrc names the login and its password for the host
  // (libcurl takes neither from it once a user name is set).
  curl_easy_setopt(C, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_OPTIONAL));
  if (!FSettings.Password.empty()) {
    curl_easy_setopt(C, CURLOPT_USERNAME, FSettings.User.c_str());
    curl_easy_setopt(C, CURLOPT_PASSWORD, FSettings.Password.c_str());
  }
  // libcurl calls the progress function only with NOPROGRESS off; without this line Cancel could
  // not stop a running transfer.
  curl_easy_setopt(C, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(C, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(C, CURLOPT_XFERINFODATA, &FCancelled);
  curl_easy_setopt(C, CURLOPT_WRITEFUNCTION, CollectBody);
  curl_easy_setopt(C, CURLOPT_WRITEDATA, &Body);
  curl_easy_setopt(C, CURLOPT_HEADERFUNCTION, CollectHeader);
  curl_easy_setopt(C, CURLOPT_HEADERDATA, &Out.ETag);

  struct curl_slist* Headers = nullptr;
  // curl_slist_append returns the head of the list, so it is stored back each time. libcurl does
  // not copy the list, which is why it is freed only after the transfer.
  auto Add = [&](const std::string& H) { Headers = curl_slist_append(Headers, H.c_str()); };
  if (!R.Depth.empty()) Add("Depth: " + R.Depth);
  if (!R.ContentType.empty()) Add("Content-Type: " + R.ContentType);
  if (!R.IfMatch.empty()) Add("If-Match: " + R.IfMatch);
  if (R.IfNoneMatchAny) Add("If-None-Match: *");
  // A header name without a value removes the header: libcurl then does not wait for a "100
  // Continue" before sending a larger body.
  Add("Expect:");
  curl_easy_setopt(C, CURLOPT_HTTPHEADER, Headers);
  if (R.Method == "GET") {
    curl_easy_setopt(C, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(C, CURLOPT_CUSTOMREQUEST, R.Method.c_str());
    // POSTFIELDS attaches the body while CUSTOMREQUEST keeps the method's name. A PUT takes this
    // path even when empty, so that it still states a length of 0. The bytes are not copied:
    // R.Body must stay unchanged until the transfer ends.
    if (!R.Body.empty() || R.Method == "PUT") {
      curl_easy_setopt(C, CURLOPT_POSTFIELDS, R.Body.data());
      curl_easy_setopt(C, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(R.Body.size()));
    } else if (R.Method == "DELETE") {
      curl_easy_setopt(C, CURLOPT_NOBODY, 0L);
    }
  }
  ++FRequests;
  const CURLcode Rc = curl_easy_perform(C);
  curl_slist_free_all(Headers);
  if (Rc != CURLE_OK) {
    // Cancelling and an oversized body both surface as plain libcurl errors, so the two flags are
    // asked before the general message is used.
    if (FCancelled) throw ECalDavError("the sync was cancelled");
    if (Body.TooLarge) throw ECalDavError(OriginOf(R.Url) + " sent a reply larger than 512 MB");
    throw ECalDavError("cannot reach " + OriginOf(R.Url) + ": " + (Error[0] ? Error : curl_easy_strerror(Rc)));
  }
  curl_easy_getinfo(C, CURLINFO_RESPONSE_CODE, &Out.Status);
  char* Effective = nullptr;
  curl_easy_getinfo(C, CURLINFO_EFFECTIVE_URL, &Effective);
  Out.EffectiveUrl = Effective ? Effective : R.Url;
  Out.Body = std::move(Body.Text);
  return Out;
}

// ---- addresses -------------------------------------------------------------------------

std::string UrlProblem(const std::string& Url) {
  GlobalInit();
  TUrl U;
  if (!U.Set(Url)) return "it is not a URL";
  const std::string Scheme = U.Get(CURLUPART_SCHEME);
  if (Scheme != "http" && Scheme != "https") return "it is not an http or https address";
  if (U.Get(CURLUPART_HOST).empty()) return "it names no host";
  // Checked last, and the text never repeats the URL, so a password in it does not reach the
  // message.
  if (!U.Get(CURLUPART_USER).empty() || !U.Get(CURLUPART_PASSWORD).empty())
    return "it holds a user name or password (give the user with --user; the password never on the command line)";
  return {};
}

std::string OriginOf(const std::string& Url) {
  GlobalInit();
  TUrl U;
  if (!U.Set(Url)) return {};
  // The port is always written out, so that an address naming port 443 and one leaving it to https
  // compare equal.
  return U.Get(CURLUPART_SCHEME) + "://" + U.Get(CURLUPART_HOST) + ":" + U.Get(CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

std::string PathOf(const std::string& Url) {
  GlobalInit();
  TUrl U;
  if (!U.Set(Url)) return {};
  return U.Get(CURLUPART_PATH);
}

namespace {
int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// Decodes each valid escape, then writes the byte plainly or escaped again. "%2f" gives "%2F",
// since an escaped slash is not a separator; a space gives "%20"; a "%" without two hex digits
// after it gives "%25". Applying it again changes nothing.
std::string OneSpelling(const std::string& Path) {
  static const char* Hex = "0123456789ABCDEF";
  std::string Out;
  for (std::size_t I = 0; I < Path.size(); ++I) {
    unsigned char C = static_cast<unsigned char>(Path[I]);
    bool Escaped = false;
    if (C == '%' && I + 2 < Path.size() && HexValue(Path[I + 1]) >= 0 && HexValue(Path[I + 2]) >= 0) {
      C = static_cast<unsigned char>(HexValue(Path[I + 1]) * 16 + HexValue(Path[I + 2]));
      I += 2;
      Escaped = true;
    }
    const bool Plain = C > 0x20 && C < 0x7f && C != '%' && C != '?' && C != '#' && !(Escaped && C == '/');
    if (Plain) {
      Out += static_cast<char>(C);
    } else {
      Out += '%';
      Out += Hex[C >> 4];
      Out += Hex[C & 15];
    }
  }
  return Out;
}
}  // namespace

std::string ResolveHref(const std::string& Base, const std::string& Href) {
  GlobalInit();
  TUrl U;
  if (!U.Set(Base)) return {};
  const std::string Origin = OriginOf(Base);
  // Resolved against the URL the handle holds, as a browser resolves a link.
  if (curl_url_set(U.H, CURLUPART_URL, Href.c_str(), 0) != CURLUE_OK) return {};
  const std::string Resolved = U.Get(CURLUPART_SCHEME) + "://" + U.Get(CURLUPART_HOST) + ":" +
                               U.Get(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  // Only scheme, host and port are compared: a path above Base on the same server still passes.
  if (Resolved != Origin) return {};
  if (!U.Get(CURLUPART_USER).empty()) return {};
  // With query and fragment gone the path is the tail of the URL, which the cut below relies on.
  curl_url_set(U.H, CURLUPART_QUERY, nullptr, 0);
  curl_url_set(U.H, CURLUPART_FRAGMENT, nullptr, 0);
  // The path in one spelling, the rest as libcurl writes it.
  const std::string Full = U.Get(CURLUPART_URL), Path = U.Get(CURLUPART_PATH);
  if (Full.size() < Path.size() || Full.compare(Full.size() - Path.size(), Path.size(), Path) != 0) return {};
  return Full.substr(0, Full.size() - Path.size()) + OneSpelling(Path);
}

std::string AsCollection(const std::string& Url) {
  GlobalInit();
  TUrl U;
  if (!U.Set(Url)) return Url;
  std::string Path = U.Get(CURLUPART_PATH);
  // Without the final slash, resolving "a.ics" against "/cal" would replace "cal" and give
  // "/a.ics" instead of "/cal/a.ics".
  if (Path.empty() || Path.back() != '/') Path += '/';
  curl_url_set(U.H, CURLUPART_PATH, Path.c_str(), 0);
  curl_url_set(U.H, CURLUPART_FRAGMENT, nullptr, 0);
  return U.Get(CURLUPART_URL);
}

}  // namespace kirva
