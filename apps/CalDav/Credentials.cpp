/*
 * Looks up and stores calendar passwords by server origin and user. The lookup takes the
 * environment variable first and asks libsecret only in builds that have it, with a session bus
 * address set; storing goes to libsecret alone. Both use one schema, since an entry is found again
 * by the attributes it was stored with.
 */
#include "apps/CalDav/Credentials.h"

#include <cstdlib>

#ifdef KIRVA_CALDAV_WITH_LIBSECRET
#include <libsecret/secret.h>
#endif

#include "apps/CalDav/DavHttp.h"

namespace kirva {

#ifdef KIRVA_CALDAV_WITH_LIBSECRET
namespace {
const SecretSchema* Schema() {
  static const SecretSchema S = {"org.kirva.Scheduler.CalDav",
                                 SECRET_SCHEMA_NONE,
                                 {{"origin", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &S;
}
}  // namespace
#endif

std::string CalDavPassword(const std::string& Url, const std::string& User, std::string& Source) {
  // A variable set to nothing counts as unset; one with a value is used whatever Url and User are.
  if (const char* P = std::getenv("KIRVA_CALDAV_PASSWORD"); P && *P) {
    Source = "KIRVA_CALDAV_PASSWORD";
    return P;
  }
#ifdef KIRVA_CALDAV_WITH_LIBSECRET
  // Without a session bus there is no secret service to ask (and asking would start one).
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    GError* Error = nullptr;
    // The key is the origin without the path, so /cal/a and /cal/b on one host and port share a
    // password. The attribute list must end with nullptr.
    gchar* P = secret_password_lookup_sync(Schema(), nullptr, &Error, "origin", OriginOf(Url).c_str(), "user",
                                           User.c_str(), nullptr);
    // A failed lookup counts as no password found: the error is freed and not reported.
    if (Error) g_error_free(Error);
    if (P) {
      std::string Password = P;
      secret_password_free(P);
      Source = "the secret service";
      return Password;
    }
  }
#else
  (void)Url;
  (void)User;
#endif
  Source.clear();
  return {};
}

bool KeepCalDavPassword(const std::string& Url, const std::string& User, const std::string& Password,
                        std::string& Why) {
#ifdef KIRVA_CALDAV_WITH_LIBSECRET
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    Why = "there is no desktop session with a secret service";
    return false;
  }
  GError* Error = nullptr;
  const std::string Label = "kirva-scheduler: " + User + " at " + OriginOf(Url);
  // The attributes must match those of the lookup in CalDavPassword; the label is only for
  // display.
  const gboolean Ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, Label.c_str(), Password.c_str(),
                                                 nullptr, &Error, "origin", OriginOf(Url).c_str(), "user",
                                                 User.c_str(), nullptr);
  if (Error) {
    Why = Error->message ? Error->message : "the secret service refused it";
    g_error_free(Error);
    return false;
  }
  return Ok;
#else
  (void)Url;
  (void)User;
  (void)Password;
  Why = "this build has no secret service support (libsecret-1-dev)";
  return false;
#endif
}

}  // namespace kirva
