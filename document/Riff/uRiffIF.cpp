/*
 * Builds four-character identifiers from raw bytes and shows them as Latin-1 text.
 */
#include "document/Riff/uRiffIF.h"

#include <cstring>

namespace zoki {

TFourCC TFourCC::FromBytes(const char* bytes) {
  TFourCC id;
  std::memcpy(id.c.data(), bytes, 4);
  return id;
}

QString TFourCC::ToString() const { return QString::fromLatin1(c.data(), 4); }

}  // namespace zoki
