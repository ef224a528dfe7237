#include "document/uJPGComments.h"

#include "platform/Ansi.h"
#include "platform/Files.h"

namespace zoki {
namespace {

void EnsureOpen(QBuffer& stream) {
  if (!stream.isOpen()) stream.open(QIODevice::ReadWrite);
}

// What a walk over a JPEG file's markers found at its top level: segments are skipped by their
// length, so bytes inside them (a comment's text, an embedded thumbnail) are never taken for
// markers; inside entropy-coded data a 0xFF is a marker only when neither a stuffed zero nor a
// restart marker follows it.
struct TMarkerWalk {
  qsizetype lastComment = -1;  // the 0xFE of the last comment marker
  qsizetype finalEnd = -1;     // the first 0xFF (fill bytes included) of the last end-of-image marker
  bool complete = true;        // false when the data ends inside a segment or a length is impossible
};

TMarkerWalk WalkMarkers(const QByteArray& data) {
  const auto* d = reinterpret_cast<const std::uint8_t*>(data.constData());
  const qsizetype n = data.size();
  TMarkerWalk found;
  qsizetype p = 0;
  while (p < n) {
    if (d[p] != 0xFF) {  // entropy-coded data, or bytes between segments
      ++p;
      continue;
    }
    qsizetype q = p + 1;
    while (q < n && d[q] == 0xFF) ++q;  // fill bytes
    if (q >= n) break;
    const std::uint8_t marker = d[q];
    // Markers without a length: a stuffed zero, TEM, the restart markers, start of image.
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      p = q + 1;
      continue;
    }
    if (marker == 0xD9) {
      found.finalEnd = p;
      p = q + 1;
      continue;
    }
    if (marker == 0xFE) found.lastComment = q;
    if (n - (q + 1) < 2) {
      found.complete = false;
      break;
    }
    const qsizetype length = (qsizetype(d[q + 1]) << 8) | d[q + 2];
    if (length < 2 || length > n - (q + 1)) {
      found.complete = false;
      break;
    }
    p = q + 1 + length;
  }
  return found;
}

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

  // The segment is put in front of the last end-of-image marker that stands between segments
  // (never one inside an embedded thumbnail), and in front of its fill bytes; the marker stays,
  // and bytes behind it stay behind it. Nothing of the input is overwritten.
  const QByteArray& jpg = msJPG->data();
  const TMarkerWalk walk = WalkMarkers(jpg);
  QByteArray out;
  if (walk.finalEnd < 0) {
    // Appended behind a segment cut short, the comment would be read as part of that segment.
    if (!walk.complete)
      throw EJPGCommentError("The picture ends inside one of its segments; a comment behind it could not be read back");
    out = jpg + segment;
  } else {
    segment.chop(2);
    out.reserve(jpg.size() + segment.size());
    out.append(jpg.constData(), walk.finalEnd).append(segment).append(jpg.constData() + walk.finalEnd,
                                                                         jpg.size() - walk.finalEnd);
  }
  WriteFileAtomic(FileName, out);
  msJPG.reset();
}

QString ExtractComment(QBuffer& msJPG) {
  EnsureOpen(msJPG);
  const QByteArray& data = msJPG.data();
  const qsizetype at = WalkMarkers(data).lastComment;
  msJPG.seek(data.size());
  if (at < 0) return QString();
  const qsizetype lengthAt = at + 1;
  if (data.size() - lengthAt < 2) throw EReadError("Stream read error");
  const int lc = (std::uint8_t(data[lengthAt]) << 8) | std::uint8_t(data[lengthAt + 1]);
  if (lc < 2) throw EJPGCommentError(QStringLiteral("Invalid JPEG comment length %1").arg(lc).toStdString());
  if (data.size() - (lengthAt + 2) < lc - 2) throw EReadError("Stream read error");
  return FromAnsi(data.mid(lengthAt + 2, lc - 2));
}

}  // namespace zoki
