#pragma once
// The station's "ANSI" texts are Windows-1252. Qt has no codec for it without ICU, so we carry
// our own: 8-bit text travels as bytes, and these two functions are the only way in and out.
#include <QByteArray>
#include <QString>

namespace zoki {

// Characters with no Windows-1252 form become '?', as the platform's conversion does.
QByteArray ToAnsi(const QString& text);
QString FromAnsi(const QByteArray& bytes);

}  // namespace zoki
