#include "platform/Sounds.h"

#include <QFile>
#include <QHash>
#include <QSoundEffect>
#include <QUrl>

namespace zoki {
namespace {

class QtSounds final : public ISounds {
 public:
  void Play(const QString& resourceName) override {
    const QString key = resourceName.toUpper();
    const QString path = ":/sounds/" + key + ".wav";
    if (!QFile::exists(path)) return;  // an unknown name plays nothing, like a missing resource
    QSoundEffect*& effect = effects_[key];
    if (!effect) {
      effect = new QSoundEffect();
      effect->setSource(QUrl("qrc" + path));
    }
    effect->play();
  }
  ~QtSounds() override { qDeleteAll(effects_); }

 private:
  QHash<QString, QSoundEffect*> effects_;
};

ISounds* g_installed = nullptr;

}  // namespace

ISounds& Sounds() {
  static QtSounds real;
  return g_installed ? *g_installed : real;
}

void SetSounds(ISounds* s) { g_installed = s; }

}  // namespace zoki
