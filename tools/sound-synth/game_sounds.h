#pragma once

#include <string>
#include <vector>

#include "sample_buffer.h"

namespace soundsynth {

// One sound of the game: its clip name (the file is assets/audio/<name>.wav) and how it is made.
struct GameSound {
    std::string name;
    std::string description;
    SampleBuffer (*make)();
};

// Every sound, in the order the README lists them.
const std::vector<GameSound>& GameSounds();

SampleBuffer MakeBackgroundMusic();
SampleBuffer MakeButtonClick();
SampleBuffer MakeMoneyTransaction();
SampleBuffer MakeFactoryUnlock();
SampleBuffer MakeThiefAlarm();
SampleBuffer MakePackagePlaced();

}  // namespace soundsynth
