// libFuzzer target: the comment reader on arbitrary bytes, and the writer: a text put into a
// picture (that holds an end marker and no other 0xFE byte) must read back unchanged.
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <exception>

#include "document/DocFiles.h"
#include "document/uJPGComments.h"
#include "platform/Ansi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static QTemporaryDir dir;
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
  auto jpg = std::make_unique<QBuffer>();
  jpg->setData(picture);
  QBuffer xml;
  xml.setData(text);
  const QString path = dir.filePath("out.jpg");
  zoki::AddCommentToStream(path, jpg, xml);
  if (jpg) __builtin_trap();
  QBuffer tagged;
  tagged.setData(zoki::ReadWholeFile(path));
  if (tagged.data().size() != picture.size() + text.size() + 4 + (picture.contains("\xFF\xD9") ? 0 : 2))
    __builtin_trap();
  const bool plain = picture.contains("\xFF\xD9") && !picture.contains('\xFE') && !text.contains('\xFE') &&
                     !text.contains('\xFF');
  if (plain && zoki::ExtractComment(tagged) != zoki::FromAnsi(text)) __builtin_trap();
  return 0;
}
