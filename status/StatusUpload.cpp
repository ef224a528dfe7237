/*
 * Reads the status upload's settings from the registry and sends the finished status files to the
 * web host over FTP. ReadStatusSettings starts from defaults and lets each non-blank, valid
 * registry value replace one. UploadStatusFiles uses those settings and a login on a single curl
 * handle: a first request only connects, logs in and enters the remote folder, then one store per
 * file follows. Failing to reach the server throws EStatusUpload, while a file that cannot be read
 * or stored ends the run with a result naming it.
 */
#include "status/StatusUpload.h"

#include <curl/curl.h>

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cstdio>
#include <memory>

#include "platform/Curl.h"
#include "platform/Paths.h"
#include "platform/Settings.h"

namespace zoki {

TStatusSettings ReadStatusSettings() {
  TStatusSettings s;
  s.Folder = DataDir() + "/www/";
  TRegistry reg;
  if (reg.OpenKeyReadOnly("\\SOFTWARE\\ZOKI Net\\Status")) {
    const QString folder = reg.ReadString("Folder").trimmed();
    // A trailing slash is added so that file names can be appended straight to the folder.
    if (!folder.isEmpty()) s.Folder = folder.endsWith('/') ? folder : folder + '/';
    const QString host = reg.ReadString("FTPHost").trimmed();
    if (!host.isEmpty()) s.FtpHost = host;
    if (reg.ValueExists("FTPPort")) {
      try {
        const int port = reg.ReadInteger("FTPPort");
        // Only 1..65535 is a usable TCP port; zero, negative or larger values keep the default.
        if (port > 0 && port < 65536) s.FtpPort = port;
      } catch (const ERegistryException&) {
        // An unreadable port keeps the default.
      }
    }
    const QString remote = reg.ReadString("FTPFolder").trimmed();
    if (!remote.isEmpty()) s.FtpFolder = remote;
    // The CA file is taken as read, blank included. An empty value makes the upload leave curl's
    // own CA setting untouched.
    s.FtpCAFile = reg.ReadString("FTPCAFile").trimmed();
  }
  return s;
}

namespace {

// The remote folder as a URL: "ftp://host:port/%2Fpublic_html/" for an absolute folder (the %2F
// makes the first change of directory absolute), each part percent-encoded.
std::string folderURL(const TStatusSettings& s) {
  QString host = s.FtpHost;
  // A host containing a colon is treated as an IPv6 address and bracketed, so ::1 appears as [::1]
  // before the port separator.
  if (host.contains(':') && !host.startsWith('[')) host = "[" + host + "]";
  QString url = "ftp://" + host + ":" + QString::number(s.FtpPort) + "/";
  if (s.FtpFolder.startsWith('/')) url += "%2F";
  // Empty parts are skipped, so "/public_html/" and "/public_html" give the same URL; only the
  // leading slash decides the %2F.
  for (const QString& part : s.FtpFolder.split('/', Qt::SkipEmptyParts))
    url += QString::fromLatin1(QUrl::toPercentEncoding(part)) + "/";
  return url.toStdString();
}

// This is curl's read callback. It returns what fread read, and a 0 at end of file ends the
// current file's upload.
size_t readFile(char* buffer, size_t size, size_t n, void* file) {
  return std::fread(buffer, size, n, static_cast<std::FILE*>(file));
}

struct CurlDeleter {
  void operator()(CURL* c) const { Curl().easy_cleanup(c); }
};
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

TUploadResult UploadStatusFiles(const TStatusSettings& settings, const TFtpLogin& login,
                                const QStringList& files, const std::atomic<bool>& abort) {
  // This host:port text is used only in the error messages.
  const QString server = settings.FtpHost + ":" + QString::number(settings.FtpPort);
  // Without a login of its own the client would log in anonymously: never a built-in login.
  if (login.UserName.isEmpty())
    throw EStatusUpload(("No FTP login for the status server " + server + " in " + LoginsFile())
                            .toStdString());
  const TCurl& lib = CurlFor<EStatusUpload>("FTP client");
  // CurlDeleter cleans up the handle on every return and every throw below.
  std::unique_ptr<CURL, CurlDeleter> curl(lib.easy_init());
  if (!curl) throw EStatusUpload("the FTP client could not be started");
  CURL* c = curl.get();
  char error[CURL_ERROR_SIZE] = {};
  const std::string user = login.UserName.toStdString();
  const std::string password = login.Password.toStdString();
  const std::string folder = folderURL(settings);
  const std::string caFile = QFile::encodeName(settings.FtpCAFile).toStdString();

  // This handle accepts only ftp URLs.
  lib.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
  // The login crosses the internet to the web host: it goes inside TLS whenever the server offers
  // it (with its certificate checked), and in the clear only to a server that offers no TLS.
  lib.easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  lib.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  lib.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.empty()) lib.easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
  // An empty proxy string turns proxies off, including any named in the environment.
  lib.easy_setopt(c, CURLOPT_PROXY, "");
  lib.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  lib.easy_setopt(c, CURLOPT_USERNAME, user.c_str());
  lib.easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
  lib.easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(kFtpConnectTimeoutS));
  lib.easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(kFtpResponseTimeoutS));
  lib.easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(kFtpLowSpeedLimit));
  lib.easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(kFtpLowSpeedTimeS));
  lib.easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(kFtpTransferTimeoutS));
  lib.easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);  // binary (TYPE I)
  lib.easy_setopt(c, CURLOPT_FTP_USE_EPSV, 1L);  // passive: EPSV, then PASV
  lib.easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  AbortWhenSet(lib, c, &abort);
  // The error buffer's text is more specific than the code's generic text, so it is used whenever
  // curl filled it.
  auto reason = [&](CURLcode rc) {
    return QString::fromUtf8(error[0] ? error : lib.easy_strerror(rc));
  };

  // Connect, log in and change to the remote folder, with nothing transferred yet.
  lib.easy_setopt(c, CURLOPT_URL, folder.c_str());
  // With NOBODY set on the folder URL, curl connects, logs in and changes directory but transfers
  // no file.
  lib.easy_setopt(c, CURLOPT_NOBODY, 1L);
  const CURLcode rc = lib.easy_perform(c);
  // Login and folder refusals get messages of their own; any other failure is reported as the
  // server being unreachable.
  if (rc == CURLE_LOGIN_DENIED)
    throw EStatusUpload(("The status server " + server + " refused the login").toStdString());
  if (rc == CURLE_REMOTE_ACCESS_DENIED)
    throw EStatusUpload(("The status server " + server + " refused the folder " +
                         settings.FtpFolder + ": " + reason(rc))
                            .toStdString());
  if (rc != CURLE_OK)
    throw EStatusUpload(("Cannot reach the status server " + server + ": " + reason(rc))
                            .toStdString());

  // The stores reuse the connection the handle keeps open.
  lib.easy_setopt(c, CURLOPT_NOBODY, 0L);
  lib.easy_setopt(c, CURLOPT_UPLOAD, 1L);
  // APPEND off and a resume offset of 0 make each store replace the remote file whole.
  lib.easy_setopt(c, CURLOPT_APPEND, 0L);
  lib.easy_setopt(c, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(0));
  lib.easy_setopt(c, CURLOPT_READFUNCTION, readFile);
  TUploadResult result;
  for (const QString& path : files) {
    const QString name = QFileInfo(path).fileName();
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(QFile::encodeName(path).constData(), "rb"));
    // The first file that cannot be opened ends the run. Files before it are already stored, those
    // after it are not tried, and Complete stays false.
    if (!file) {
      result.FailedFile = name;
      result.Reason = QFile::exists(path) ? QStringLiteral("cannot be read")
                                          : QStringLiteral("is not in the status folder");
      return result;
    }
    const std::string url = folder + QUrl::toPercentEncoding(name).toStdString();
    // The buffer is cleared for each file so that reason() reports this store's error, not text
    // left by an earlier request.
    error[0] = '\0';
    lib.easy_setopt(c, CURLOPT_URL, url.c_str());
    lib.easy_setopt(c, CURLOPT_READDATA, file.get());
    lib.easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(QFileInfo(path).size()));
    const CURLcode stored = lib.easy_perform(c);
    if (stored != CURLE_OK) {
      result.FailedFile = name;
      result.Reason = reason(stored);
      return result;
    }
  }
  // This is reached only after every file was stored; an empty list still connects and logs in,
  // then counts as complete.
  result.Complete = true;
  return result;
}

}  // namespace zoki
