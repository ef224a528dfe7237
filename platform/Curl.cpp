/*
 * Loads libcurl at run time with dlopen, resolves each function the clients use into a TCurl table
 * and runs the library's global initialisation, once, under a mutex. AbortWhenSet hooks an atomic
 * flag into one transfer through libcurl's progress callback.
 */
#include "platform/Curl.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace zoki {
namespace {

// The library's run-time name: the one the development package's libcurl.so points at.
constexpr const char* kLibrary = "libcurl.so.4";

// Stores the symbol, or null; each absent name is appended comma-separated, so one error lists
// them all, as "curl_multi_poll, curl_multi_info_read".
template <class F>
void resolve(void* lib, const char* name, F& f, std::string& missing) {
  f = reinterpret_cast<F>(dlsym(lib, name));
  if (!f) missing += std::string(missing.empty() ? "" : ", ") + name;
}

// A nonzero return makes libcurl abort the transfer; the four byte counters are not needed.
int keepGoing(void* abort, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(abort)->load() ? 1 : 0;
}

}  // namespace

void AbortWhenSet(const TCurl& api, CURL* easy, const std::atomic<bool>* flag) {
  // Without this libcurl never calls the progress callback.
  api.easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  api.easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, keepGoing);
  api.easy_setopt(easy, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(flag));
}

const TCurl& Curl() {
  static std::mutex mutex;
  static TCurl api{};
  static bool loaded = false;
  const std::lock_guard<std::mutex> lock(mutex);
  // A failed load throws before `loaded` is set, so the next call tries again.
  if (loaded) return api;
  // Never unloaded: its global state lives as long as the program.
  void* lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = dlerror();
    throw ECurlUnavailable(std::string("libcurl could not be loaded: ") + (why ? why : kLibrary));
  }
  // The table is filled locally and copied to `api` only after every symbol resolved and
  // initialisation succeeded, so `api` never holds a partial table.
  TCurl a{};
  std::string missing;
  resolve(lib, "curl_easy_init", a.easy_init, missing);
  resolve(lib, "curl_easy_cleanup", a.easy_cleanup, missing);
  resolve(lib, "curl_easy_setopt", a.easy_setopt, missing);
  resolve(lib, "curl_easy_perform", a.easy_perform, missing);
  resolve(lib, "curl_easy_getinfo", a.easy_getinfo, missing);
  resolve(lib, "curl_easy_strerror", a.easy_strerror, missing);
  resolve(lib, "curl_slist_append", a.slist_append, missing);
  resolve(lib, "curl_slist_free_all", a.slist_free_all, missing);
  resolve(lib, "curl_multi_init", a.multi_init, missing);
  resolve(lib, "curl_multi_cleanup", a.multi_cleanup, missing);
  resolve(lib, "curl_multi_add_handle", a.multi_add_handle, missing);
  resolve(lib, "curl_multi_remove_handle", a.multi_remove_handle, missing);
  resolve(lib, "curl_multi_perform", a.multi_perform, missing);
  resolve(lib, "curl_multi_poll", a.multi_poll, missing);
  resolve(lib, "curl_multi_info_read", a.multi_info_read, missing);
  resolve(lib, "curl_multi_strerror", a.multi_strerror, missing);
  decltype(&::curl_global_init) global_init = nullptr;
  resolve(lib, "curl_global_init", global_init, missing);
  if (!missing.empty()) throw ECurlUnavailable(std::string(kLibrary) + " lacks " + missing);
  if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    throw ECurlUnavailable("libcurl could not be initialised");
  api = a;
  loaded = true;
  return api;
}

}  // namespace zoki
