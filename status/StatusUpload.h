#pragma once
// Where the status report's files live and where they go: the status folder and the web host's
// FTP server (settings group "Status"), and the upload itself over libcurl. The upload is plain
// C++ with no widget, so it can run on a worker thread while the window keeps its events flowing.
#include <QString>
#include <QStringList>
#include <atomic>
#include <stdexcept>

namespace zoki {

// The FTP client's bounds: a server that does not answer, or a transfer that crawls, ends the
// upload instead of holding it.
inline constexpr int kFtpConnectTimeoutS = 15;
inline constexpr int kFtpResponseTimeoutS = 30;
inline constexpr int kFtpLowSpeedLimit = 256;  // bytes a second ...
inline constexpr int kFtpLowSpeedTimeS = 30;   // ... for this long
inline constexpr int kFtpTransferTimeoutS = 300;

inline constexpr const char* kDefaultFtpHost = "127.0.0.1";
inline constexpr int kDefaultFtpPort = 21;
inline constexpr const char* kDefaultFtpFolder = "/public_html/";

struct TStatusSettings {
  QString Folder;  // the status folder, ending in '/'
  QString FtpHost = QString::fromLatin1(kDefaultFtpHost);
  int FtpPort = kDefaultFtpPort;
  QString FtpFolder = QString::fromLatin1(kDefaultFtpFolder);
  // The certificates the server's is checked against; empty: the system's.
  QString FtpCAFile;
};

// Reads "\SOFTWARE\ZOKI Net\Status" ("Folder", "FTPHost", "FTPPort", "FTPFolder", "FTPCAFile");
// a missing or unreadable value keeps its default (the status folder: www/ in the data folder).
// Never written.
TStatusSettings ReadStatusSettings();

struct TFtpLogin {
  QString UserName;
  QString Password;
};

// Connecting, logging in or changing to the remote folder failed. The text names the server and
// what went wrong, never the login.
class EStatusUpload : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TUploadResult {
  bool Complete = false;  // every file stored
  QString FailedFile;     // the file name whose store failed (the upload ended there)
  QString Reason;         // why it failed
};

// Logs in, changes to the remote folder and stores `files` (full local paths) in their order under
// their own names, each whole, binary, in passive mode, all on one connection; the first failed
// store (a missing local file included) ends the upload. Raises EStatusUpload when connecting,
// logging in or changing the folder fails. `abort` set from another thread ends it at once (as a
// failure). Blocks: call it from a worker thread when events must keep flowing.
TUploadResult UploadStatusFiles(const TStatusSettings& settings, const TFtpLogin& login,
                                const QStringList& files, const std::atomic<bool>& abort);

}  // namespace zoki
