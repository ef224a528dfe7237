#pragma once
// Reads the string entries of the program's version block by index (0 Comments ... 11
// SpecialBuild). The block is generated into the program when it is built.
#include <QString>
#include <array>

namespace zoki {

class TVersionInfo {
 public:
  enum Entry {
    Comments, CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright,
    LegalTrademarks, OriginalFileName, PrivateBuild, ProductName, ProductVersion, SpecialBuild
  };
  static constexpr int kEntries = 12;

  // The file whose block is read; only the program's own block is there to read.
  QString FileName;
  QString String(int index) const;

  // The block built into the program; tests may put another in its place.
  static std::array<QString, kEntries> BuiltIn();
  static void SetBlock(const std::array<QString, kEntries>* block);  // nullptr: the built-in one
};

}  // namespace zoki
