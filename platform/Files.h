#pragma once
// File access for every window that keeps files: whole-file reads, and writes that replace a
// file atomically (written beside it, then renamed), so a failed save leaves the original file as
// it was.
#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <stdexcept>

class QImage;

namespace zoki {

// The platform's file errors.
class EFOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EFCreateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A read past the end of a stream.
class EReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void RaiseOpenError(const QString& path, const QString& reason);
[[noreturn]] void RaiseCreateError(const QString& path, const QString& reason);

QByteArray ReadWholeFile(const QString& path);

// Collects the new content beside the target; Commit() renames it over the target. Destroyed
// without Commit(), it discards the new content and the target stays untouched.
class TAtomicFile {
 public:
  explicit TAtomicFile(const QString& path);
  // False when fewer bytes than asked were written.
  bool Write(const char* data, qint64 size);
  // Copies `size` bytes at `offset` of the open file `sourceFd` in the kernel, without passing
  // them through memory; returns how many were copied (fewer when the system cannot).
  qint64 CopyFrom(int sourceFd, qint64 offset, qint64 size);
  void Commit();

 private:
  QString path_;
  QSaveFile file_;
};

void WriteFileAtomic(const QString& path, const QByteArray& bytes);
// The picture encoded in `format` ("BMP", "JPG", ...), then written as WriteFileAtomic does; a
// picture the encoder refuses raises EFCreateError too.
void WriteImageAtomic(const QString& path, const QImage& image, const char* format);

}  // namespace zoki
