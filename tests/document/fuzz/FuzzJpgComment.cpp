// libFuzzer target: the comment reader on arbitrary bytes, and the writer: any text put into a
// picture that holds no other 0xFE byte must read back unchanged, also when tagged a second time,
// whatever marker-like bytes the text itself holds.
#include <QBuffer>
#include <QFile>
#include <cstdint>
#include <exception>

#include "document/uJPGComments.h"
#include "platform/Ansi.h"
#include "platform/Files.h"
#include "tests/document/fuzz/FuzzFiles.h"

namespace {

// Tags `picture` with `text` into `path`; false when the writer refused (and then kept the picture).
bool Tag(const QString& path, const QByteArray& picture, const QByteArray& text) {
  auto jpg = std::make_unique<QBuffer>();
  jpg->setData(picture);
  QBuffer xml;
  xml.setData(text);
  try {
    zoki::AddCommentToStream(path, jpg, xml);
  } catch (const zoki::EJPGCommentError&) {
    if (!jpg) __builtin_trap();
    return false;
  }
  if (jpg) __builtin_trap();
  if (text.size() > zoki::kMaxJPGCommentBytes) __builtin_trap();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  QBuffer whole;
  whole.setData(bytes);
  try {
    zoki::ExtractComment(whole);
  } catch (const std::exception&) {
  }

  // The first byte splits the input into a picture and a text.
  if (bytes.isEmpty()) return 0;
  const qsizetype split = qsizetype(std::uint8_t(bytes[0])) * bytes.size() / 256;
  const QByteArray picture = bytes.mid(1, split), text = bytes.mid(1 + split);
  const QString path = zoki::fuzz::FilesDir().filePath("out.jpg");
  if (!Tag(path, picture, text)) return 0;
  QBuffer tagged;
  tagged.setData(zoki::ReadWholeFile(path));
  const qsizetype grown = tagged.data().size() - picture.size() - text.size();
  if (grown != 4 && grown != 6) __builtin_trap();
  if (picture.contains('\xFE')) return 0;
  if (zoki::ExtractComment(tagged) != zoki::FromAnsi(text)) __builtin_trap();
  if (!Tag(path, tagged.data(), "again")) __builtin_trap();
  QBuffer again;
  again.setData(zoki::ReadWholeFile(path));
  if (zoki::ExtractComment(again) != QStringLiteral("again")) __builtin_trap();
  return 0;
}
