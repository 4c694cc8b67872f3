// Where the password of a calendar server comes from: the KIRVA_CALDAV_PASSWORD variable,
// else the desktop's secret service (libsecret), else ~/.netrc, which libcurl reads itself.
// Never the command line, never the store.
#pragma once

#include <string>

namespace kirva {

// The password for User at Url; empty when neither the variable nor the secret service
// has one. Source gets where it came from ("KIRVA_CALDAV_PASSWORD", "the secret service").
std::string CalDavPassword(const std::string& Url, const std::string& User, std::string& Source);
// Keeps Password in the secret service; false (Why says why) when there is none.
bool KeepCalDavPassword(const std::string& Url, const std::string& User, const std::string& Password,
                        std::string& Why);

}  // namespace kirva
