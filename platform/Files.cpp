#include "platform/Files.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <unistd.h>

namespace zoki {

void RaiseOpenError(const QString& path, const QString& reason) {
  throw EFOpenError(
      QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason).toStdString());
}

void RaiseCreateError(const QString& path, const QString& reason) {
  throw EFCreateError(
      QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason).toStdString());
}

QByteArray ReadWholeFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) RaiseOpenError(path, file.errorString());
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) RaiseOpenError(path, file.errorString());
  return bytes;
}

TAtomicFile::TAtomicFile(const QString& path) : path_(path), file_(path) {
  // Unbuffered: a buffered write that fails only when flushed on commit goes unnoticed by
  // QSaveFile, which would then rename a truncated file over the original.
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) RaiseCreateError(path_, file_.errorString());
}

bool TAtomicFile::Write(const char* data, qint64 size) {
  while (size > 0) {
    const qint64 n = file_.write(data, size);
    if (n <= 0) return false;
    data += n;
    size -= n;
  }
  return true;
}

qint64 TAtomicFile::CopyFrom(int sourceFd, qint64 offset, qint64 size) {
  qint64 done = 0;
  loff_t from = offset;
  while (done < size) {
    const ssize_t n = ::copy_file_range(sourceFd, &from, file_.handle(), nullptr, size_t(size - done), 0);
    if (n <= 0) break;
    done += n;
  }
  // The copy moved the descriptor's offset behind Qt's back; move Qt's position along.
  if (done > 0 && !file_.seek(file_.pos() + done)) return 0;
  return done;
}

void TAtomicFile::Commit() {
  if (!file_.commit()) RaiseCreateError(path_, file_.errorString());
}

void WriteFileAtomic(const QString& path, const QByteArray& bytes) {
  TAtomicFile file(path);
  if (!file.Write(bytes.constData(), bytes.size())) RaiseCreateError(path, QStringLiteral("Write failed."));
  file.Commit();
}

void WriteImageAtomic(const QString& path, const QImage& image, const char* format) {
  // Encoded whole before the file is begun; the pictures are small.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format)) RaiseCreateError(path, QStringLiteral("The picture could not be encoded."));
  WriteFileAtomic(path, bytes);
}

}  // namespace zoki
