#include "platform/Sounds.h"

#include <QCoreApplication>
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
      // The effects hold samples of the multimedia library's sample cache, a static that is gone
      // by the time our own statics end: they have to go with the application object.
      if (effects_.size() == 1) qAddPostRoutine(&QtSounds::ReleaseAll);
      effect = new QSoundEffect();
      effect->setSource(QUrl("qrc" + path));
    }
    effect->play();
  }
  void Clear() {
    qDeleteAll(effects_);
    effects_.clear();
  }
  static void ReleaseAll();

 private:
  QHash<QString, QSoundEffect*> effects_;
};

QtSounds& RealSounds() {
  static QtSounds real;
  return real;
}

void QtSounds::ReleaseAll() { RealSounds().Clear(); }

ISounds* g_installed = nullptr;

}  // namespace

ISounds& Sounds() { return g_installed ? *g_installed : RealSounds(); }

void SetSounds(ISounds* s) { g_installed = s; }

}  // namespace zoki
