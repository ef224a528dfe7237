/*
 * Hands out the version block's entries by index, from a block set through SetBlock when there is
 * one, else from strings built into the program.
 */
#include "control/About/VersionInfo.h"

#include "control/About/version_block.h"

namespace zoki {
namespace {
const std::array<QString, TVersionInfo::kEntries>* g_block = nullptr;
}

std::array<QString, TVersionInfo::kEntries> TVersionInfo::BuiltIn() {
  return {QStringLiteral(ZOKI_VI_COMMENTS),         QStringLiteral(ZOKI_VI_COMPANYNAME),
          QStringLiteral(ZOKI_VI_FILEDESCRIPTION),  QStringLiteral(ZOKI_VI_FILEVERSION),
          QStringLiteral(ZOKI_VI_INTERNALNAME),     QStringLiteral(ZOKI_VI_LEGALCOPYRIGHT),
          QStringLiteral(ZOKI_VI_LEGALTRADEMARKS),  QStringLiteral(ZOKI_VI_ORIGINALFILENAME),
          QStringLiteral(ZOKI_VI_PRIVATEBUILD),     QStringLiteral(ZOKI_VI_PRODUCTNAME),
          QStringLiteral(ZOKI_VI_PRODUCTVERSION),   QStringLiteral(ZOKI_VI_SPECIALBUILD)};
}

// Only the pointer is kept, so the array must outlive its use; nullptr goes back to the built-in
// block.
void TVersionInfo::SetBlock(const std::array<QString, kEntries>* block) { g_block = block; }

QString TVersionInfo::String(int index) const {
  if (index < 0 || index >= kEntries) return QString();
  return g_block ? (*g_block)[index] : BuiltIn()[index];
}

}  // namespace zoki
