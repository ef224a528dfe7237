#pragma once
// libcurl, loaded when the first transfer needs it. The program starts (and shows its window)
// without mapping it and the thirty libraries it brings; the HTTP and FTP clients reach it only
// through Curl().
#include <curl/curl.h>

#include <atomic>
#include <stdexcept>
#include <string>

namespace zoki {

struct TCurl {
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_multi_init) multi_init;
  decltype(&::curl_multi_cleanup) multi_cleanup;
  decltype(&::curl_multi_add_handle) multi_add_handle;
  decltype(&::curl_multi_remove_handle) multi_remove_handle;
  decltype(&::curl_multi_perform) multi_perform;
  decltype(&::curl_multi_poll) multi_poll;
  decltype(&::curl_multi_info_read) multi_info_read;
  decltype(&::curl_multi_strerror) multi_strerror;
};

class ECurlUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Loads libcurl and runs its global initialisation, both once. Throws ECurlUnavailable, with the
// loader's reason, when the library cannot be loaded (then again at every call).
const TCurl& Curl();

// Curl() for a client that reports its failures as E: "the <client> could not be started: ...".
template <class E>
const TCurl& CurlFor(const char* client) {
  try {
    return Curl();
  } catch (const ECurlUnavailable& e) {
    throw E(std::string("the ") + client + " could not be started: " + e.what());
  }
}

// Makes a transfer end as aborted once `flag` is set: libcurl asks about once a second (and at
// every step of a transfer) whether to go on.
void AbortWhenSet(const TCurl& api, CURL* easy, const std::atomic<bool>* flag);

}  // namespace zoki
