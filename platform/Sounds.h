#pragma once
// Plays the program's WAVE resources ("CONNECTING", "ERROR", "FOUNDETWAV", "READY", "WHALEWAV").
// Names match without regard to case. Playing never waits for the sound to end.
#include <QString>

namespace zoki {

class ISounds {
 public:
  virtual ~ISounds() = default;
  virtual void Play(const QString& resourceName) = 0;
};

ISounds& Sounds();
void SetSounds(ISounds* s);  // not owned; nullptr restores the real player

}  // namespace zoki
