// libFuzzer target: the document parser on arbitrary bytes. A document that parses must give a
// text that parses back to the same text, also through its Windows-1252 form; the typed binding
// may raise its errors but must not crash.
#include <QByteArray>
#include <cstdint>
#include <exception>

#include "document/ZOKI_ZML.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  zoki::TXMLDocument doc;
  try {
    doc.LoadFromStream(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  } catch (const zoki::EDOMParseError&) {
    return 0;
  }
  const QString text = doc.XML();
  zoki::TXMLDocument again;
  again.LoadFromXML(text);
  if (again.XML() != text) __builtin_trap();
  zoki::TXMLDocument ansi;
  ansi.LoadFromStream(doc.AnsiXML());
  if (ansi.XML() != text) __builtin_trap();
  try {
    auto station = zoki::GetZOKI_Station(doc);
    auto title = station->Get_TitleBlock();
    title->Get_OperatingMode();
    title->Get_Target()->Get_ConstID();
  } catch (const std::exception&) {
  }
  try {
    auto tuning = zoki::GetZOKI_Station(doc)->Get_EquipmentSetup()->Get_Receiver()->Get_Tuning();
    tuning->Get_Chirp();
    tuning->Set_Chirp(tuning->Get_Amplitude());
  } catch (const std::exception&) {
  }
  return 0;
}
