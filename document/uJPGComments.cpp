#include "document/uJPGComments.h"

#include "document/DocFiles.h"
#include "platform/Ansi.h"

namespace zoki {
namespace {

void EnsureOpen(QBuffer& stream) {
  if (!stream.isOpen()) stream.open(QIODevice::ReadWrite);
}

// The last end-of-image marker, found from the back. Unlike the forward pair scan it also finds
// a marker directly behind a fill byte 0xFF, so a comment never lands on the marker of an
// embedded thumbnail in front of the real one.
qsizetype LastEndOfImage(const QByteArray& data) { return data.lastIndexOf(QByteArrayView("\xFF\xD9", 2)); }

}  // namespace

bool Find2ByteOccuranceStart(QBuffer* memStream, std::uint8_t Byte1, std::uint8_t Byte2, std::int32_t& FoundAt) {
  if (!memStream) return false;
  EnsureOpen(*memStream);
  const QByteArray& data = memStream->data();
  const auto* d = reinterpret_cast<const std::uint8_t*>(data.constData());
  const qsizetype n = data.size();
  bool found = false;
  qsizetype i = 0;
  while (i < n) {
    if (d[i++] != Byte1 || i >= n) continue;
    if (d[i++] == Byte2) {
      FoundAt = std::int32_t(i - 2);
      found = true;
    }
  }
  memStream->seek(n);
  return found;
}

void AddCommentToStream(const QString& FileName, std::unique_ptr<QBuffer>& msJPG, QBuffer& msXML) {
  const QByteArray text = msXML.data();
  if (text.size() > kMaxJPGCommentBytes)
    throw EJPGCommentError(QStringLiteral("The text of %1 bytes is longer than a JPEG comment can hold (%2 bytes)")
                               .arg(text.size())
                               .arg(kMaxJPGCommentBytes)
                               .toStdString());
  if (!msJPG) throw EJPGCommentError("No JPEG picture to tag");
  const quint16 lc = quint16(text.size() + 2);
  QByteArray segment;
  segment.reserve(text.size() + 6);
  segment.append(char(0xFF)).append(char(0xFE)).append(char(lc >> 8)).append(char(lc & 0xFF)).append(text);
  segment.append(char(0xFF)).append(char(0xD9));

  // The segment is put in front of the last marker, which stays; bytes behind it stay behind it.
  // Nothing of the input is overwritten.
  const QByteArray& jpg = msJPG->data();
  qsizetype marker = LastEndOfImage(jpg);
  QByteArray out;
  if (marker < 0) {
    out = jpg + segment;
  } else {
    // The segment goes in front of any fill bytes before the marker: behind a 0xFF the pair scan
    // would not find its 0xFF 0xFE. The fill bytes then stand before the new end marker.
    qsizetype at = marker;
    while (at > 0 && std::uint8_t(jpg[at - 1]) == 0xFF) --at;
    segment.chop(2);
    out.reserve(jpg.size() + segment.size());
    out.append(jpg.constData(), at).append(segment).append(jpg.constData() + at, jpg.size() - at);
  }
  WriteFileAtomic(FileName, out);
  msJPG.reset();
}

QString ExtractComment(QBuffer& msJPG) {
  std::int32_t at = 0;
  if (!Find2ByteOccuranceStart(&msJPG, 0xFF, 0xFE, at)) return QString();
  const QByteArray& data = msJPG.data();
  const qsizetype lengthAt = qsizetype(at) + 2;
  if (data.size() - lengthAt < 2) throw EReadError("Stream read error");
  const int lc = (std::uint8_t(data[lengthAt]) << 8) | std::uint8_t(data[lengthAt + 1]);
  if (lc < 2) throw EJPGCommentError(QStringLiteral("Invalid JPEG comment length %1").arg(lc).toStdString());
  if (data.size() - (lengthAt + 2) < lc - 2) throw EReadError("Stream read error");
  return FromAnsi(data.mid(lengthAt + 2, lc - 2));
}

}  // namespace zoki
