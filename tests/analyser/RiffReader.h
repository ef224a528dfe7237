#pragma once
// A RIFF reader of the tests' own, written from the file layout and independent of the station's
// chunk store, so what the analyser simulator writes is checked against the layout itself.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <string>
#include <vector>

namespace zoki::test {

struct TRiffChunkRead {
  std::string id;
  QByteArray data;
};

struct TRiffRead {
  std::string error;  // empty when the file follows the layout
  std::string form;
  std::vector<TRiffChunkRead> chunks;

  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const TRiffChunkRead& c : chunks) out.push_back(c.id);
    return out;
  }
  // The data of the chunk `id`; a null array when there is none.
  QByteArray chunk(const std::string& id) const {
    for (const TRiffChunkRead& c : chunks)
      if (c.id == id) return c.data;
    return {};
  }
};

// Reads a whole RIFF file strictly: the signature, a size field that counts exactly what follows
// it, every chunk inside the file, zero pad bytes after odd sizes, nothing left over.
inline TRiffRead ReadRiff(const QString& path) {
  TRiffRead r;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    r.error = "cannot open " + path.toStdString();
    return r;
  }
  const QByteArray b = f.readAll();
  auto le32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); };
  if (b.size() < 12 || b.left(4) != "RIFF") {
    r.error = "no RIFF header";
    return r;
  }
  if (le32(4) != static_cast<quint32>(b.size() - 8)) {
    r.error = "size field " + std::to_string(le32(4)) + " for " + std::to_string(b.size() - 8) +
              " bytes";
    return r;
  }
  r.form = b.mid(8, 4).toStdString();
  qsizetype at = 12;
  while (at < b.size()) {
    if (b.size() - at < 8) {
      r.error = "a chunk header cut off";
      return r;
    }
    const quint32 n = le32(at + 4);
    const qsizetype padded = n + (n % 2);
    if (b.size() - at - 8 < padded) {
      r.error = "chunk " + b.mid(at, 4).toStdString() + " runs past the end";
      return r;
    }
    r.chunks.push_back({b.mid(at, 4).toStdString(), b.mid(at + 8, n)});
    if (n % 2 && b[at + 8 + n] != '\0') {
      r.error = "a pad byte that is not zero";
      return r;
    }
    at += 8 + padded;
  }
  return r;
}

}  // namespace zoki::test
