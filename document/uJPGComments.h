#pragma once
// A text kept in a JPEG file as a comment segment (marker COM): 0xFF 0xFE, a big-endian 16-bit
// length (text bytes + 2), the text bytes. The whole file is held in a memory stream.
#include <QBuffer>
#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace zoki {

// A text longer than one comment segment can hold, or a comment segment with an impossible
// length field.
class EJPGCommentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The most text bytes one comment segment holds.
constexpr qint64 kMaxJPGCommentBytes = 65533;

// Puts all bytes of msXML as a comment segment in front of the picture's final end-of-image
// marker (appending segment and marker when there is none) and saves the bytes as FileName,
// replacing it atomically; then releases msJPG. A text over kMaxJPGCommentBytes, or a picture
// without an end marker whose last segment is cut short, raises EJPGCommentError before anything
// is written, and msJPG stays the caller's.
void AddCommentToStream(const QString& FileName, std::unique_ptr<QBuffer>& msJPG, QBuffer& msXML);

// True when the pair Byte1 Byte2 occurs; FoundAt then holds the position of Byte1 of the last
// occurrence. A byte read after Byte1 is consumed, so in FF FF FE the pair FF FE is missed.
// False for a missing stream. Leaves the stream's position at its end.
bool Find2ByteOccuranceStart(QBuffer* memStream, std::uint8_t Byte1, std::uint8_t Byte2, std::int32_t& FoundAt);

// The text of the last comment segment, decoded as Windows-1252; empty when there is none. The
// segments are found by walking the markers, so marker-like bytes inside a segment (a comment's
// own text, an embedded thumbnail) are never taken for one. Too few bytes behind the marker raise
// EReadError. Leaves the stream's position at its end.
QString ExtractComment(QBuffer& msJPG);

}  // namespace zoki
